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

test("a text of a million characters is shown to its end", async () => {
  const long = "<img src=x onerror=alert(1)> ".repeat(36000) + "the end";
  const rows = rowsFor(["short"]);
  rows.RulesDependingOnFile[0].Result = long;
  await withReport(writeData(rows), {}, async (page, seen) => {
    assert.equal((await page.locator(".finding-text").textContent()).length, long.length);
    assert.ok(await page.locator(".finding-text").evaluate((element) => element.offsetHeight < 500));
    assert.deepEqual(seen.alerts.concat(seen.errors), []);
  });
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
  { name: "another shape", text: "<p>one <strong>two</strong> <span style=\"color: red; \">three</span></p>four</strong><strong class=x>",
    strong: ["two"], red: ["three"], paragraphs: 2, shows: ["four</strong><strong class=x>"] },
  { name: "unbalanced tags", text: "<p><strong>one<p><strong>two</span>", strong: ["one<p><strong>two</span>"], red: [], paragraphs: 1 },
  { name: "no markup", text: "Exception while reading <a.xml>", strong: [], red: [], paragraphs: 1, shows: ["<a.xml>"] },
  { name: "many tags", text: "<p><strong>".repeat(20000), strong: undefined, red: [], paragraphs: 1 },
];

test("schema findings keep the library's formatting and nothing else", async () => {
  const rows = rowsFor(SCHEMA_CASES.map(({ name }) => name));
  rows.FilterAllRules = [{ Status: "Warning", Name: SCHEMA_RULE }];
  rows.RulesDependingOnFile = SCHEMA_CASES.map(({ name, text }) => (
    { Status: "Warning", Result: text, Name: SCHEMA_RULE, Solution: "", FileName: name }));
  await withReport(writeData(rows), {}, async (page, seen) => {
    for (const [position, { name, strong, red, paragraphs, shows = [] }] of SCHEMA_CASES.entries()) {
      await page.locator("#rows .row-button").nth(position).click();
      const text = await page.locator(".finding-text").textContent();
      if (strong !== undefined) {
        assert.deepEqual(await textsOf(page, ".finding-text strong"), strong, name);
      }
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
