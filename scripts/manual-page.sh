#!/bin/sh
# Makes the manual page that Help opens: docs/manual.md through cmark, in a page of its own.
#   manual-page.sh CMARK MANUAL.md OUT.html
set -eu
{
  printf '<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n'
  printf '<meta name="viewport" content="width=device-width, initial-scale=1">\n'
  printf '<title>Fyro manual</title>\n'
  printf '<style>body{max-width:52em;margin:2em auto;padding:0 1em;font-family:sans-serif;line-height:1.45}'
  printf 'table{border-collapse:collapse}td,th{border:1px solid #bbb;padding:.2em .4em;vertical-align:top}'
  printf 'code{background:#f2f2f2}</style>\n</head>\n<body>\n'
  case "$1" in
    *-gfm) "$1" --smart -e table -e autolink "$2" ;;
    *) "$1" --smart "$2" ;;
  esac
  printf '</body>\n</html>\n'
} >"$3.tmp"
mv "$3.tmp" "$3"
