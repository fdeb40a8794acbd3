#!/bin/sh
# Runs a cross-check on one vector target: the command with TERRVIEW_SIMD set
# to TARGET, which terrview and the probes take when they start. Exits 77
# (a skipped test for CTest) when this processor lacks the target, as
# terrview itself finds.
#
#   tools/crosscheck/on_target.sh TARGET TERRVIEW COMMAND [ARGUMENT...]
target=$1
terrview=$2
shift 2
note=$(TERRVIEW_SIMD=$target "$terrview" --version 2>&1 >/dev/null)
case "$note" in
*"this processor lacks"*) echo "skipped: $note"; exit 77 ;;
"") ;;
*) echo "$note" >&2; exit 2 ;;
esac
TERRVIEW_SIMD=$target exec "$@"
