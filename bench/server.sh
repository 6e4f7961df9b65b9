#!/usr/bin/env bash
# Requests per second of LocalServer against nginx (one worker) on the same
# files, both on loopback, in the same run: a ~4 KB index.html and a 5 MB
# asset, every request with "Connection: close". Prints each figure and the
# ratio Zorla / nginx. BENCH_SECONDS (default 3) per round, BENCH_ROUNDS
# (default 3) rounds. Needs a built tree (make build; ZORLA_BUILD_DIR picks
# another) plus wrk and nginx (scripts/setup installs both).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${ZORLA_BUILD_DIR:-$top/build/release}
server_bin=$build/bench/ServerBench
seconds=${BENCH_SECONDS:-3}
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

for need in wrk "$nginx_bin" "$server_bin"; do
  if ! command -v "$need" >/dev/null 2>&1 && [ ! -x "$need" ]; then
    echo "server.sh: $need is missing (run make build; scripts/setup installs wrk and nginx)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# nginx's worker may run as another user: the files must be world-readable.
chmod 755 "$work"
mkdir -m 755 "$work/root" "$work/nginx"
{
  printf '<!doctype html>\n<html><head><meta charset="utf-8"><title>Zorla</title></head><body>\n'
  for i in $(seq 1 60); do printf '<p class="row-%02d">Editor bundle placeholder line %02d.</p>\n' "$i" "$i"; done
  printf '</body></html>\n'
} > "$work/root/index.html"
head -c $((5 * 1024 * 1024)) /dev/urandom > "$work/root/asset.bin"
chmod 644 "$work/root/index.html" "$work/root/asset.bin"

# CPU 0 for the server under test, the others for wrk, when there are enough.
pin_server=()
pin_client=()
if command -v taskset >/dev/null 2>&1 && [ "$(nproc)" -ge 4 ]; then
  pin_server=(taskset -c 0)
  pin_client=(taskset -c 2-3)
fi

port_is_taken() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

wait_for_port() {
  for _ in $(seq 1 100); do
    port_is_taken "$1" && return 0
    sleep 0.05
  done
  return 1
}

pick_port() {
  local port
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 30000))
    [ "$port" -ne 51981 ] && ! port_is_taken "$port" && { echo "$port"; return 0; }
  done
  return 1
}

# Each server gets a free high port; a port taken between the pick and the
# bind (other test runs use random ports too) just means another try.
start_zorla() {
  local pid
  for _ in $(seq 1 10); do
    zorla_port=$(pick_port)
    "${pin_server[@]}" "$server_bin" "$work/root" "$zorla_port" > "$work/zorla.out" 2>&1 &
    pid=$!
    # ServerBench says "ready" only once its own bind has succeeded.
    for _ in $(seq 1 100); do
      grep -q '^ready' "$work/zorla.out" && { pids+=("$pid"); return 0; }
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  echo "server.sh: ServerBench did not start: $(cat "$work/zorla.out")" >&2
  return 1
}

write_nginx_conf() {
  local user_line=""
  [ "$(id -u)" -eq 0 ] && user_line="user nobody nogroup;"
  cat > "$work/nginx/nginx.conf" <<CONF
$user_line
worker_processes 1;
daemon off;
master_process on;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_timeout 0;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  types { text/html html; application/octet-stream bin; }
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/root;
  }
}
CONF
}

start_nginx() {
  local pid
  for _ in $(seq 1 10); do
    nginx_port=$(pick_port)
    [ "$nginx_port" -eq "$zorla_port" ] && continue
    write_nginx_conf
    "${pin_server[@]}" "$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" 2>/dev/null &
    pid=$!
    # nginx retries a failed bind for a while before it exits: give it time to
    # show that it is still there.
    if wait_for_port "$nginx_port" && sleep 0.3 && kill -0 "$pid" 2>/dev/null &&
       ! grep -q 'bind().*failed' "$work/nginx/error.log" 2>/dev/null; then
      pids+=("$pid")
      return 0
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  echo "server.sh: nginx did not start: $(tail -3 "$work/nginx/error.log")" >&2
  return 1
}

start_zorla
start_nginx

# Requests per second reported by wrk for one URL.
measure() {
  local url=$1 connections=$2 out
  out=$("${pin_client[@]}" wrk -t2 -c"$connections" -d"${seconds}s" -H 'Connection: close' "$url")
  if grep -q 'Non-2xx' <<<"$out"; then
    echo "server.sh: non-2xx answers from $url" >&2
    echo "$out" >&2
    return 1
  fi
  awk '/Requests\/sec:/ { print $2 }' <<<"$out"
}

# Check once that both answer the same bytes before timing them.
for file in index.html asset.bin; do
  a=$(curl -sf "http://127.0.0.1:$zorla_port/$file" 2>/dev/null | sha256sum || true)
  b=$(sha256sum < "$work/root/$file")
  if command -v curl >/dev/null 2>&1 && [ "$a" != "$b" ]; then
    echo "server.sh: Zorla served different bytes for $file" >&2
    exit 1
  fi
done

# The machine may be shared: alternate the two servers for several rounds and
# keep each one's best round.
rounds=${BENCH_ROUNDS:-3}
printf '%-22s %14s %14s %8s\n' "file (connections)" "Zorla req/s" "nginx req/s" "ratio"
for row in "index.html 32" "asset.bin 8"; do
  set -- $row
  zorla=0
  nginx=0
  for _ in $(seq 1 "$rounds"); do
    zorla=$(awk -v a="$zorla" -v b="$(measure "http://127.0.0.1:$zorla_port/$1" "$2")" 'BEGIN { print (b > a ? b : a) }')
    nginx=$(awk -v a="$nginx" -v b="$(measure "http://127.0.0.1:$nginx_port/$1" "$2")" 'BEGIN { print (b > a ? b : a) }')
  done
  ratio=$(awk -v a="$zorla" -v b="$nginx" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }')
  printf '%-22s %14s %14s %8s\n' "$1 ($2)" "$zorla" "$nginx" "$ratio"
done
