#!/usr/bin/env bash
# The layers of src/ depend one way (docs/architecture.md), folder by
# folder: the bottom layers, stream and support include no reader, export
# or view code; the source layer sits above them and below the readers;
# the readers include neither the exports nor the view nor each other; the
# exports and the view stand beside each other; only src/platform names the
# platform or a compiler built-in.
set -euo pipefail
src=$(cd "$(dirname "$0")/../../src" && pwd)
cd "$src"
found=0
# forbid <what> <pattern> <files...>: reports each include of pattern.
forbid() {
  local what=$1 pattern=$2
  shift 2
  local hits
  hits=$(grep -HnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($pattern)" "$@" 2>/dev/null || true)
  if [ -n "$hits" ]; then
    echo "FAIL: $what:" >&2
    echo "$hits" >&2
    found=1
  fi
}
files() { find "$@" \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort; }
upper='(\.\./)*(Iso|Udf|exports|disc)/|(\.\./)*(include/)?dvd_image\.h'

# shellcheck disable=SC2046
forbid "the bottom layers, stream and support include upper layers" "$upper" $(files common platform stream support)
# shellcheck disable=SC2046
forbid "the source layer includes a reader, the exports or the view" "$upper" $(files source)
# shellcheck disable=SC2046
forbid "a reader includes the exports or the view" '(\.\./)*(exports|disc)/|(\.\./)*(include/)?dvd_image\.h' $(files Iso Udf)
# shellcheck disable=SC2046
forbid "ISO code includes UDF code" '(\.\./)*Udf/' $(files Iso)
# shellcheck disable=SC2046
forbid "UDF code includes ISO code" '(\.\./)*Iso/' $(files Udf)
# shellcheck disable=SC2046
forbid "an ISO adapter includes UDF code" '(\.\./)*(Udf|udf)/' $(files exports/iso)
# shellcheck disable=SC2046
forbid "a UDF adapter includes ISO code" '(\.\./)*(Iso|iso)/' $(files exports/udf)
# shellcheck disable=SC2046
forbid "the exports include the view" '(\.\./)*disc/' $(files exports)
# shellcheck disable=SC2046
forbid "the view includes the exports" '(\.\./)*exports/|(\.\./)*(include/)?dvd_image\.h' $(files disc)

# shellcheck disable=SC2046
platform=$(grep -HnE '_WIN32|__builtin_' $(files . | grep -v '^\./platform/') || true)
if [ -n "$platform" ]; then
  echo "FAIL: platform or compiler specifics outside src/platform:" >&2
  echo "$platform" >&2
  found=1
fi
exit $found
