#!/usr/bin/env bash
# qz-host(1) against the qz-host it describes: the page names every option
# that `qz-host --help` names and no other, and the version that
# `qz-host --version` gives. The same comparison must see a page from which
# an option's item was taken out.
#
# Usage: check_man_page.sh PAGE.1.gz WORK QZ_HOST...   (QZ_HOST: the
#   command that starts qz-host, an emulator's words first where there is one)
set -euo pipefail

page=$1 work=$2
shift 2
fail() { echo "check_man_page: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"

# The options a text names, one a line: --word and -X.
options() { grep -oE -- '(^|[^[:alnum:]-])--?[[:alpha:]][[:alnum:]-]*' | sed 's/^[^-]*//' | sort -u; }
# A page's text: its roff source without the escapes of hyphens and fonts.
page_text() { sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$1"; }

"$@" --help >"$work/help.txt" || fail "qz-host --help failed"
"$@" --version >"$work/version.txt" || fail "qz-host --version failed"
gzip -dc "$page" >"$work/qz-host.1"
options <"$work/help.txt" >"$work/help.options"
[ -s "$work/help.options" ] || fail "qz-host --help names no option"

compare() {  # compare PAGE: 0 when PAGE names the options of --help
    page_text "$1" | options >"$work/page.options"
    diff -u --label "qz-host --help" --label "$1" "$work/help.options" "$work/page.options"
}
compare "$work/qz-host.1" || fail "the page and --help name different options"
version=$(head -n 1 "$work/version.txt")
grep -q "^\.TH QZ-HOST \"1\" \"[^\"]*\" \"$version\"" "$work/qz-host.1" ||
    fail "the page is not of $version: $(grep '^\.TH' "$work/qz-host.1")"

# Without the item of --cache-max-age, the comparison must fail.
sed '/^\\fB\\-\\-cache\\-max\\-age\\fR/,+1d' "$work/qz-host.1" >"$work/without-an-option.1"
if compare "$work/without-an-option.1" >/dev/null; then
    fail "a page without --cache-max-age passes the comparison"
fi
echo "check_man_page: the page names the $(wc -l <"$work/help.options") options of --help ($version)"
