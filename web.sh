#!/usr/bin/env bash
# Builds the web page into build-web/ and serves it on the loopback address:
#   ./web.sh [PORT]     (default 8000), then open http://127.0.0.1:PORT/
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
scripts/build-web.sh build-web >/dev/null
port=${1:-8000}
exec /usr/bin/python3 web/serve.py build-web/web/site "$port"
