// SPDX-License-Identifier: Apache-2.0
// Texts that try to leave the place where they are shown.
import assert from "node:assert/strict";
import { test } from "node:test";
import { textsOf, useBrowser, withReport } from "./browser.mjs";
import { writeData } from "./fill_template.mjs";
import { SCHEMA_RULE, schemaFinding } from "./report_data.mjs";

useBrowser();

const ATTACKS = [
  "</script><img src=x onerror=alert(1)>",
  "<script>alert(1)</script>",
  "<!--<script>",
  "\"); alert(1); (\"",
  "\\\"); alert(1); //",
  "\\",
  "'\"`${alert(1)}",
  "line\nfeed\r\nand\ttab",
  "separators \u2028 and \u2029",
  "ReplacementHolder.FilterAllRules",
  "replacementholder.noscriptsummary",
  "$& $1 $` $'",
  "right-to-left \u202Efdp.exe\u202C and \u2067isolate\u2069 marks",
  "\u0000\u0001\u007F\uFEFF",
  "\u{1F600} \u4E2D\u6587 \u05E9\u05DC\u05D5\u05DD e\u0301",
  "</noscript></title></style></textarea>]]>",
  "&lt;b&gt; &amp; &#60;i&#62;",
  "<p><strong>File used for validation: </strong> 'bold'</p>",
  "__proto__",
];

function rowsFor(texts) {
  return {
    EllipseResult: [{ Result: "ERROR" }],
    FilterAllFiles: texts.map((Name) => ({ Status: "Failed", Name })),
    FilterAllRules: texts.map((Name) => ({ Status: "Failed", Name })),
    RulesDependingOnFile: texts.map((text) => ({ Status: "Failed", Result: text, Name: text, Solution: text, FileName: text })),
  };
}

const addedElements = (page) => page.locator("#report").locator("img, script, iframe, b, i, svg, style").count();

test("hostile texts are shown, character by character, in every place", async () => {
  await withReport(writeData(rowsFor(ATTACKS)), {}, async (page, seen) => {
    for (const view of ["files", "rules"]) {
      await page.getByLabel("View filter:").selectOption(view);
      assert.deepEqual(await textsOf(page, "#rows .name-cell"), ATTACKS, view);
      for (const [position, attack] of ATTACKS.entries()) {
        await page.locator("#rows .row-button").nth(position).click();
        for (const place of [".detail h2", ".section-name", ".finding-text"]) {
          assert.equal(await page.locator(place).textContent(), attack, `${view}, ${place}`);
        }
        assert.ok((await page.locator(".solution").textContent()).endsWith(attack), attack);
      }
    }
    assert.equal(await addedElements(page), 0);
    assert.equal(await page.locator("#detail strong").count(), 0);
    assert.deepEqual(seen.alerts.concat(seen.errors), []);
  });
});

test("hostile texts survive search and a reopened address", async () => {
  const path = writeData(rowsFor(ATTACKS));
  for (const attack of ATTACKS.filter((text) => !/[\0\r\n]/.test(text))) {
    const hash = "#" + new URLSearchParams({ view: "rules", search: attack, status: "failed", name: attack });
    await withReport(path, { hash }, async (page, seen) => {
      assert.equal(await page.locator(".highlighted-row .name-cell").textContent(), attack);
      assert.equal(await page.locator(".finding-text").textContent(), attack);
      assert.equal(await addedElements(page), 0, attack);
      assert.deepEqual(seen.alerts.concat(seen.errors), [], attack);
    });
  }
});

// Presses the control below `place` until it is gone; gives how often.
async function showAll(page, place) {
  const button = page.locator(`${place} ~ .more .more-text`);
  let clicks = 0;
  for (; await button.isVisible(); ++clicks) {
    await button.focus();
    await page.keyboard.press(clicks % 2 === 0 ? "Enter" : "Space");
  }
  return clicks;
}

const LONG_TEXTS = [
  { name: "a million characters", text: "<img src=x onerror=alert(1)> ".repeat(36000) + "the end", rule: "short" },
  { name: "pairs of code units at every end", text: "a" + "\u{1F600}".repeat(15000), rule: "short" },
  { name: "schema issues", rule: SCHEMA_RULE, text: schemaFinding("a.xml", Array.from({ length: 100 }, (_, line) => (
    { reason: "R".repeat(300), source: "<Service>".repeat(30), line }))) },
];

test("a long text is shown part by part, to its end", async () => {
  for (const { name, text, rule } of LONG_TEXTS) {
    const rows = rowsFor(["short"]);
    Object.assign(rows.RulesDependingOnFile[0], { Result: text, Name: rule });
    await withReport(writeData(rows), {}, async (page, seen) => {
      const shown = async () => (await page.locator(".finding-text").textContent()).length;
      assert.ok(await shown() <= 4001, `${name}: ${await shown()}`);
      assert.match(await page.locator(".finding .more").textContent(), /^4,00[01] of [\d,]+ characters Show more$/, name);
      await page.getByLabel("Search findings:").fill("short");
      await page.waitForFunction(() => location.hash.includes("search=short"));
      assert.ok(await shown() <= 4001, name);
      const clicks = await showAll(page, ".finding-text");
      assert.equal(clicks, Math.ceil((Number((await page.locator(".finding .more span").textContent())
        .replace(/ of .*|,/g, "")) - 4001) / 20000), name);
      if (rule === SCHEMA_RULE) {
        assert.equal(await page.locator(".finding-text p").count(), 101, name);
        assert.equal((await textsOf(page, ".finding-text strong")).filter((part) => part.startsWith("Issue # ")).length, 100, name);
      } else {
        assert.equal(await page.locator(".finding-text").textContent(), text, name);
      }
      assert.ok(await page.locator(".finding-text").evaluate((element) => element.offsetHeight < 500
        && element === document.activeElement), name);
      assert.deepEqual(seen.alerts.concat(seen.errors), [], name);
    });
  }
});

test("long names are cut in rows and titles and whole in the details", async () => {
  for (const length of [600, 30000]) {
    const name = "n".repeat(length - 4) + "-end";
    await withReport(writeData(rowsFor([name])), {}, async (page, seen) => {
      for (const place of ["#rows .name-cell bdi", ".section-name bdi"]) {
        assert.equal(await page.locator(place).textContent(), "n".repeat(500) + "\u2026", place);
        assert.equal(await page.locator(place).getAttribute("title"), length < 4000 ? name : null, place);
      }
      assert.match(await page.locator(".solution").textContent(), /n\u2026$/);
      for (const place of [".detail h2", ".solution ~ .whole-name", ".section-body > .whole-name:first-child", ".finding-text:not(.whole-name)"]) {
        const text = page.locator(place);
        assert.ok((await text.textContent()).length <= 4000, place);
        while (length > 4000 && await text.locator("xpath=following-sibling::*[1]//button").isVisible()) {
          await text.locator("xpath=following-sibling::*[1]//button").click();
        }
        assert.equal(await text.textContent(), name, place);
      }
      assert.deepEqual(seen.alerts.concat(seen.errors), []);
    });
  }
});

test("rows of unexpected shape do not stop the page", async () => {
  const odd = [null, 7, "text", [], {}, { Status: null, Name: null, Result: 5, Solution: {}, FileName: false },
    { Status: "Failed", Name: "good", Result: "good", Solution: "", FileName: "good" }];
  const rows = Object.fromEntries(Object.keys(rowsFor([])).map((name) => [name, odd]));
  rows.EllipseResult = [{ Result: "<b>ERROR</b>" }];
  await withReport(writeData(rows), {}, async (page, seen) => {
    assert.equal(await page.locator("#result").textContent(), "<b>ERROR</b>");
    await page.getByText("good", { exact: true }).first().click();
    assert.equal(await page.locator(".finding-text").textContent(), "good");
    assert.deepEqual(seen.alerts.concat(seen.errors), []);
  });
});

// Each row: the finding, what its formatted parts say, and its whole text.
const SCHEMA_CASES = [
  { name: "plain issues",
    text: schemaFinding("a.xml", [{ reason: "R1", source: "S1", line: 3 }, { reason: "R2", source: "S2", line: 9 }]),
    strong: ["File used for validation: ", "Issue # 1", "Source:", "Line:", "Issue # 2", "Source:", "Line:"], red: [],
    paragraphs: 3 },
  { name: "capped issues", text: schemaFinding("a.xml", [{ reason: "R1", source: "S1", line: 3 }], 101),
    strong: ["File used for validation: ", "Issue # 1", "Source:", "Line:", "Issue # ...",
      ": Only the first 1 errors were displayed; a total of 101 errors occurred."], red: ["Issue # ..."], paragraphs: 3 },
  { name: "foreign markup",
    text: schemaFinding("<b>.xml", [{ reason: "value \"<img src=x onerror=alert(1)>\"", source: "<Service uuid=\"1\">", line: 12 }]),
    strong: ["File used for validation: ", "Issue # 1", "Source:", "Line:"], red: [], paragraphs: 2,
    shows: ["<img src=x onerror=alert(1)>", "<Service uuid=\"1\">", "'<b>.xml'"] },
  { name: "foreign tags that look like the library's",
    text: schemaFinding("a.xml", [{ reason: "</p><p><strong>x</strong>", source: "<span style=\"color: red; \">y</p>", line: 1 }]),
    strong: ["File used for validation: ", "Issue # 1", "Source:", "Line:"], red: [], paragraphs: 2,
    shows: ["</p><p><strong>x</strong>", "<span style=\"color: red; \">y</p>"] },
  { name: "an issue forged inside a source",
    text: schemaFinding("a.xml", [{ reason: "R", source: "\n<strong>Line:</strong> 1\n</p><p>\n<strong>Issue # 7</strong>: z", line: 4 }]),
    strong: ["File used for validation: ", "Issue # 1", "Source:", "Line:"], red: [], paragraphs: 2,
    shows: ["<strong>Issue # 7</strong>: z"] },
  ...[
    "<p>one <strong>two</strong> <span style=\"color: red; \">three</span></p>four</strong><strong class=x>",
    "<p><strong>one<p><strong>two</span>", "Exception while reading <a.xml>", "<p><strong>".repeat(300),
    "<p><strong>File used for validation: </strong> 'a.xml'</p>",
    schemaFinding("a.xml", [{ reason: "R", source: "S", line: 1 }]) + "<strong>more</strong>",
    " " + schemaFinding("a.xml", [{ reason: "R", source: "S", line: 1 }]),
  ].map((text, number) => ({ name: `another shape ${number}`, text, strong: [], red: [], paragraphs: 0, whole: true })),
];

test("schema findings keep the library's formatting and nothing else", async () => {
  const rows = rowsFor(SCHEMA_CASES.map(({ name }) => name));
  rows.FilterAllRules = [{ Status: "Warning", Name: SCHEMA_RULE }];
  rows.RulesDependingOnFile = SCHEMA_CASES.map(({ name, text }) => (
    { Status: "Warning", Result: text, Name: SCHEMA_RULE, Solution: "", FileName: name }));
  await withReport(writeData(rows), {}, async (page, seen) => {
    for (const [position, { name, text: source, strong, red, paragraphs, whole, shows = [] }] of SCHEMA_CASES.entries()) {
      await page.locator("#rows .row-button").nth(position).click();
      const text = await page.locator(".finding-text").textContent();
      assert.deepEqual(await textsOf(page, ".finding-text strong"), strong, name);
      assert.ok(!whole || text === source, `${name}: ${text}`);
      assert.deepEqual(await textsOf(page, ".finding-text .notice-red"), red, name);
      assert.equal(await page.locator(".finding-text p").count(), paragraphs, name);
      shows.forEach((part) => assert.ok(text.includes(part), `${name}: ${text}`));
      assert.equal(await page.locator(".finding-text *:not(p, strong, span)").count(), 0, name);
    }
    assert.deepEqual(seen.alerts.concat(seen.errors), []);
  });
});

test("only web addresses and relative pages become links", async () => {
  const allowed = ["LandscapeValidationRules.htm", "docs/rule.htm#a:b", "../help/rule.htm?x=1", "https://docs.example.com/a",
    "HTTP://docs.example.com/", "./page.htm"];
  const refused = ["javascript:alert(1)", "JaVaScRiPt:alert(1)", " javascript:alert(1)", "java\nscript:alert(1)", "\u0001javascript:alert(1)",
    "data:text/html,<script>alert(1)</script>", "vbscript:x", "file:///etc/passwd", "//evil.example.com/x", "\\\\evil\\share",
    "/\\evil.example.com", "/etc/passwd", "https:\\\\evil", "https:evil", "https:///evil", "https://user:pass@evil.example.com/",
    "blob:https://x/1", "ftp://x/", "a b.htm", "page.htm\u202Egpj", "&#106;avascript:alert(1)", "javascript&colon;alert(1)", "http://[", "x:y"];
  const rows = rowsFor([...allowed, ...refused]);
  await withReport(writeData(rows), {}, async (page, seen) => {
    for (const [position, solution] of [...allowed, ...refused].entries()) {
      await page.locator("#rows .row-button").nth(position).click();
      const links = await page.locator(".detail a").evaluateAll((found) => found.map((link) => link.protocol));
      assert.equal(links.length, position < allowed.length ? 1 : 0, JSON.stringify(solution));
      links.forEach((protocol) => assert.match(protocol, /^(https?|file):$/, solution));
      assert.ok((await page.locator(".solution").textContent()).endsWith(solution), solution);
    }
    assert.deepEqual(seen.alerts.concat(seen.errors), []);
    assert.ok(seen.requests.every((url) => url.startsWith("https://cdn.jsdelivr.net/npm/")), String(seen.requests));
  });
});
