#!/bin/sh
# Fails when an #include crosses the folders the wrong way. The arrows run app -> ui -> delivery
# -> way_in's interfaces (serial beside them); only the kit knows the platforms by name.
#   delivery/ includes no platform folder, nor ui/ or app/;
#   way_in/ includes neither delivery/ nor ui/;
#   nothing outside app/ includes app/ (tests aside);
#   outside the platform folders, only way_in/platform_kit.cpp includes them.
set -eu
cd "$(dirname "$0")/.."
platforms='way_in/(x11|wayland|portal|windows|atspi)/'
bad=0
# rule FOLDER PATTERN WHY: a product file under FOLDER that includes a path matching PATTERN.
rule() {
  hits=$(grep -rEn "^#include \"($2)" $1 --include='*.cpp' --include='*.h' 2>/dev/null | grep -Ev "^${4:-^$}" || true)
  if [ -n "$hits" ]; then
    echo "$hits" | sed "s|\$|   <- $3|"
    bad=1
  fi
}
rule delivery "$platforms|ui/|app/" "delivery knows the platforms only through way_in's interfaces"
rule way_in "delivery/|ui/" "way_in serves delivery and does not call it"
rule "ui serial delivery way_in" "app/" "only the entry point's folder includes app/"
rule "app ui serial delivery way_in" "$platforms" "only the kit names the platforms" \
  "(way_in/platform_kit\.cpp|way_in/(x11|wayland|portal|windows|atspi)/)"
[ $bad -eq 0 ] && echo "layers: ok"
exit $bad
