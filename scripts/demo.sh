#!/usr/bin/env bash
# Starts the demo panel on loopback and the player pointed at it, in a home of its own so the
# viewer's own playlists stay untouched.
set -euo pipefail
build="${1:-build}"
demo="$build/demo"
mkdir -p "$demo/home"
rm -f "$demo/tarnovelle-demo.conf"
"$build/tests/tarnovelle-demo-panel" "$demo/tarnovelle-demo.conf" &
panel=$!
trap 'kill $panel 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  [ -s "$demo/tarnovelle-demo.conf" ] && break
  sleep 0.2
done
HOME="$(cd "$demo/home" && pwd)" TARNOVELLE_CONFIG="$(cd "$demo" && pwd)/tarnovelle-demo.conf" \
  "$build/src/tarnovelle-player"
