#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Which files are meant by the words of the command line, and where options come from.
set -u
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/home" && cd "$work/home" || exit 1
export HOME=$work/home
failed=0

# check NAME EXIT TEXT ARGUMENTS...: TEXT is on one of the streams; with "!" in front on none.
check() {
  local name=$1 exit=$2 text=$3 got
  shift 3
  "$tool" "$@" >"$work/all.txt" 2>&1
  got=$?
  if [ "$got" -ne "$exit" ] || ! holds "$text"; then
    failed=$((failed + 1))
    printf 'FAILED: %s: %s: exit %s, wanted %s and "%s"; got:\n' "$name" "$*" "$got" "$exit" "$text"
    sed 's/^/  /' "$work/all.txt" | head -30
  fi
}

holds() {
  case $1 in
    !*) ! grep -qF -- "${1#!}" "$work/all.txt" ;;
    *) grep -qF -- "$1" "$work/all.txt" ;;
  esac
}

mkdir -p conf/sub/deep conf/.hidden empty others 'odd[1]' '[old]' "$(printf 'x/%.0s' {1..30})"
for file in conf/b.xml conf/sub/c.xml conf/sub/deep/d.xml conf/.hidden/e.xml conf/.f.xml 'odd[1]/g.xml' '[old]/h,i.xml' '[h]' \
  conf/ä.xmlö; do
  printf '<Landscape updated="1"/>' >"$file"
done
printf '<Landscape' >conf/a.xml
printf '\xef\xbb\xbf<?xml version="1.0"?><!-- <Landscape> --><project/>' >conf/pom.xml
cp conf/pom.xml others/
ln -s ../conf conf/sub/cycle
printf '<Landscape updated="1"><Includes><Include url="conf/b.xml"/></Includes></Landscape>' >main.xml

check 'folder' 1 'Checked 2 files' conf
check 'what is no landscape' 1 "left out 1 file of the folder 'conf/', as no landscape: 'conf/pom.xml'" conf/
check 'folder, sorted' 1 'conf/a.xml' conf
check 'glob into depth' 1 'Checked 4 files' --glob '**/*.xml' conf
check 'globs' 0 'Checked 3 files' --glob 'b.*' --glob 'sub/**/[cd].xml' --glob 'b.xml' conf
check 'one file by two ways' 0 'Checked 1 file ' conf/sub conf/sub/c.xml conf/sub/../sub/c.xml
check 'working folder' 0 'Checked 2 files' .
check 'empty folder' 2 "no file of the folder 'empty' fits '*.xml'" empty
check 'no landscape in folder' 2 "that fits '*.xml' is a landscape" others
check 'empty folder beside a file' 2 'Checked 1 file ' empty conf/b.xml
check 'pattern' 0 'Checked 1 file ' 'conf/[b-m]*.xml'
check 'pattern in folders' 0 'Checked 4 files' 'conf/**/?.xml' --glob x --fail-on never conf/b.xml
check 'pattern that fits nothing' 2 "no file fits 'conf/*.yml'" 'conf/*.yml'
check 'name like a pattern' 0 'Checked 1 file ' 'odd[1]/g.xml'
check 'pattern in a folder named like one' 0 'Checked 1 file ' 'odd[1]/*.xml'

check 'names in brackets' 0 'Checked 2 files' '[old]' -- '[h]'
check 'pattern in brackets as a value' 0 'Checked 1 file ' --glob '[h]*[l]' '[old]'
check 'one character' 0 'Checked 1 file ' 'conf/?.xml?'
timeout 20 "$tool" '**/**/**/**/**/**/**/h,i.xml' >/dev/null 2>&1
[ $? -eq 0 ] || failed=$((failed + 1))

check 'standard input' 0 'Checked 1 file ' - <conf/b.xml
check 'includes of standard input' 0 'Checked 2 files' - - <main.xml
check 'folder of standard input' 0 'Checked 2 files' --stdin-name conf/sub/x.xml - \
  < <(sed 's,conf/b,../b,' main.xml)
check 'standard input is a file of the run' 0 'Checked 2 files' --stdin-name main.xml - main.xml <main.xml
check 'name of standard input' 1 'new.xml' --stdin-name new.xml - <conf/a.xml
check 'nothing on standard input' 1 'The file "<stdin>" is empty' - </dev/null
check 'no name of standard input' 2 '--stdin-name: the name is empty' --stdin-name '' - <conf/b.xml
check 'URL of standard input' 0 'Checked 2 files' --include-root http://host.example/a=. \
  --stdin-name http://u:secret@host.example/a/x.xml - <main.xml
check 'URL without its password' 1 'http://host.example/a/x.xml' \
  --stdin-name http://u:secret@host.example/a/x.xml - <conf/a.xml
holds '!secret' || failed=$((failed + 1))
check 'closed standard input' 1 '<stdin>' - <&-
check 'pipe' 0 'Checked 1 file ' <(cat conf/b.xml)
{ printf '<Landscape updated="1"><!--'; head -c 20000000 /dev/zero | tr '\0' x; printf -- '--></Landscape>'; } >big.xml
check 'long standard input' 0 'No findings' --limit text-size=20MB - < <(cat big.xml)
rm big.xml

# What the file says, what the environment says, what the command line says: who wins.
cat >landscape-validator.toml <<'END'
fail-on = "never"   # a comment
files = ["conf", "conf/../main.xml"]
keep-backups = 3
json = true
glob = ["a.xml", "b.xml"]
include-root = "https://host.example/=conf"
limit = ["depth=3", "files=6", "names=500"]
END
mkdir -p work/er
check 'files of the configuration' 0 'Checked 3 files'
cd work/er || exit 1
export LANDSCAPE_VALIDATOR_KEEP_BACKUPS=4 LANDSCAPE_VALIDATOR_JSON=off
export LANDSCAPE_VALIDATOR_LIMIT='depth=4;files=7'
export LANDSCAPE_VALIDATOR_GLOB='*.xml;b;' LANDSCAPE_VALIDATOR_FAIL_ON=warning
while IFS='|' read -r value origin; do
  check 'origin' 0 "$(printf '%-40s # %s' "$value" "$origin")" --show-config --fail-on info --open \
    --limit depth=5
done <<'END'
files = ['../../conf', '../../main.xml']|../../landscape-validator.toml:2
glob = ['*.xml', 'b']|LANDSCAPE_VALIDATOR_GLOB
include-root = ['https://host.example/=../../conf']|../../landscape-validator.toml:6
limit = ['depth=5', 'files=7', 'names=500']|command line, LANDSCAPE_VALIDATOR_LIMIT, ../../landscape-validator.toml:7
keep-backups = 4|LANDSCAPE_VALIDATOR_KEEP_BACKUPS
json = false|LANDSCAPE_VALIDATOR_JSON
fail-on = 'info'|command line
open = true|command line
stdin-name = '<stdin>'|default
# config-dir is not set|default
rule-timeout = 30|default
END
check 'environment over file' 1 'Checked 3 files'
check 'flag over all' 0 'Checked 3 files' --fail-on never
check 'flag taken back' 0 "$(printf '%-40s # %s' 'json = false' 'command line')" --json=false --show-config
check 'files over configuration' 0 'Checked 1 file ' ../../conf/b.xml
check 'flag in another word' 0 "$(printf '%-40s # %s' 'json = true' 'command line')" --json=yes --show-config
check 'flag in no word' 2 "--json: '2' is neither true nor false" --json=2
for option in output rules write-baseline config; do
  check 'empty value' 2 "--$option: the value is empty" "--$option" '' --show-config
  check 'empty value' 2 "--$option: the value is empty" "--$option=" ../../conf/b.xml
done
check 'files behind dashes' 0 "files = ['-x.xml']" --show-config -- -x.xml
check 'no configuration' 2 'FILE is required' --no-config
LANDSCAPE_VALIDATOR_CONFIG=../../landscape-validator.toml check 'flag over its opposite' 2 'FILE is req' --no-config
LANDSCAPE_VALIDATOR_NO_CONFIG=1 check 'variable over its opposite' 0 '../../l' --show-config --config ../../landscape-validator.toml
LANDSCAPE_VALIDATOR_FIAL_ON=x check 'unknown variable' 1 'LANDSCAPE_VALIDATOR_FIAL_ON names no option'
LANDSCAPE_VALIDATOR_JSON=perhaps check 'bad truth' 2 "LANDSCAPE_VALIDATOR_JSON: 'perhaps' is neither"
LANDSCAPE_VALIDATOR_FAIL_ON=x check 'bad variable' 2 'LANDSCAPE_VALIDATOR_FAIL_ON: --fail-on: x not in'
unset "${!LANDSCAPE_VALIDATOR_@}"
check 'its own form is read back' 0 'fail-on' --show-config
grep '=' "$work/all.txt" | sed 's/ #.*//; s,\.\./\.\./,,g' >../../again.toml
check 'the same again' 0 "files = ['../../conf', '../../main.xml']" --config ../../again.toml --show-config
HOME=$work/home/work check 'not above the home folder' 0 'No configuration file' --show-config
chmod 1777 ../../work
check 'not beyond a folder of everybody' 0 'No configuration file' --show-config

mkdir -p real/deep && ln -s real/deep link && printf 'rules = ["../r.xml", "./a//b"]' >link/c.toml
check 'above the target of a link' 0 "rules = ['link/../r.xml', 'link/a/b']" --config link/c.toml --show-config
printf '<Landscape updated="1"/>' >real/r.xml
printf '<Landscape updated="1"><Includes><Include url="../r.xml" index="0"/></Includes></Landscape>' >link/i.xml
for words in 'link/../r*.xml' link/.. link/i.xml; do
  check 'above the target of a link' 0 '"link/../r.xml"' --no-config -f json "$words"
done

while IFS='|' read -r content message; do
  printf '%b' "$content" >bad.toml
  check 'bad configuration' 2 "$message" --config bad.toml ../../conf/b.xml
done <<'END'
\nfial-on = "error"|bad.toml:2: there is no option 'fial-on'
fail-on = "fatal"|bad.toml:1: --fail-on: fatal not in
fail-on = ["error"]|bad.toml:1: 'fail-on' takes one value, not a list
fail-on = true|bad.toml:1: 'fail-on' must be a text or a number
json = "yes"|bad.toml:1: 'json' must be true or false
json = [true]|bad.toml:1: 'json' must be true or false
glob = [true]|bad.toml:1: 'glob' must be a text or a number
glob = [["x"]]|bad.toml:1: 'glob' must be a text, a number
output = 2020-01-01|bad.toml:1: 'output' must be a text, a number
[validate]\njson = true|bad.toml:1: 'validate' must be a text, a number
keep-backups = "many"|bad.toml:1: --keep-backups: Value many
a = 1\nkeep-backups = |bad.toml:2: Error while parsing
json = true\njson = true|bad.toml:2: Error while parsing
config = "x"|bad.toml:1: 'config' cannot be set in a configuration file
show-config = true|bad.toml:1: 'show-config' cannot be set
version = true|bad.toml:1: 'version' cannot be set
include-root = "x"|bad.toml:1: --include-root: 'x' is not of the form
format = "x"|bad.toml:1: --format: 'x' is no format
output-file = ["text=a", "x=b"]|bad.toml:1: --output-file: 'x' is no format
output = ""|bad.toml:1: 'output': the value is empty
write-baseline = "a\\u0000b"|bad.toml:1: 'write-baseline': the value holds a zero character
rules = ["", "x"]|bad.toml:1: 'rules': the value is empty
END
# The other commands take what they share with validate, and only that.
printf 'output = "rep"\nrules = ["none.xml"]\nfiles = ["x"]\nfail-on = "fatal"' >bad.toml
"$tool" --no-config -o rep - <../../conf/b.xml >/dev/null
check 'folder of collect' 0 'rep/UILandscape.db' collect --list --config bad.toml
check 'collect after standard input' 0 'standard input, which validate --collect takes along' \
  collect --list --config bad.toml
check 'flag of collect over configuration' 2 "no folder 'other'" collect -o other --list --config bad.toml
check 'rules of the configuration' 2 'none.xml' rules list --config bad.toml
LANDSCAPE_VALIDATOR_RULES=mine.xml check 'rules of the environment' 2 'mine.xml' rules explain 1
check 'no configuration for rules' 0 'schema' rules list --no-config
printf 'outptu = "x"' >bad.toml
check 'bad configuration of collect' 2 "bad.toml:1: there is no option 'outptu'" collect --config bad.toml

mkdir odd
cd odd || exit 1
mkfifo landscape-validator.toml
check 'pipe as configuration' 2 'it is a pipe' ../../../conf/b.xml
ln -sf none landscape-validator.toml
check 'link to nothing as configuration' 2 'No such file' ../../../conf/b.xml
ln -sf /dev/zero landscape-validator.toml
check 'endless configuration' 2 'it is larger than 1 MB' ../../../conf/b.xml
cd .. || exit 1
check 'missing configuration' 2 "cannot read the configuration file 'none.toml': No such" --config none.toml
check 'folder as configuration' 2 "configuration file '..': it is a folder" --config ..

echo "$failed failed"
[ "$failed" -eq 0 ]
