#!/usr/bin/env bash
# Runs the browser test: tests/web/run.sh NATIVE_BUILD_DIR WEB_DIR [PICTURE_DIR]
# The test's Node packages (puppeteer-core, as locked in package-lock.json)
# are installed into tests/web/node_modules on first use.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -d "$here/node_modules/puppeteer-core" ]; then
    (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi
exec node "$here/browser_test.mjs" "$@"
