#!/usr/bin/env bash
# The hall's trial on many machines' shape, on this one: two servers and three worker
# processes on one PostgreSQL (started here with initdb and pg_ctl in a scratch folder, on a
# private socket), SUBMISSIONS different recordings sent by CLIENTS clients at once. A server
# is killed (SIGKILL) while recordings arrive and started again, and a worker is killed in
# the middle of a replay; then every recording must be verified exactly once, with its one
# entry, and nothing half written.
#
# usage: scripts/hall-trial.sh [BUILD_DIR] [SUBMISSIONS] [CLIENTS]   (500 and 16 by default)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
submissions=${2:-500}
clients=${3:-16}
cmake --build "$build" -j"${SNARLWYRM_JOBS:-8}" --target snarlwyrm-hall snarlwyrm-headless hall_make_variants > /dev/null
pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2> /dev/null | sort -V | tail -1)
if [ -z "$pg_bin" ]; then
    echo "hall-trial: skipped: PostgreSQL is not installed (Debian's postgresql; scripts/install-deps.sh installs it)"
    exit 77
fi
scratch=$(mktemp -d)
pids=()
as_pg=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
    wait 2> /dev/null || true
    "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$scratch/pg/data" -m immediate stop > /dev/null 2>&1 || true
    rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -p "$scratch/pg" "$scratch/variants" "$scratch/logs"
user=$(id -un)
if [ "$(id -u)" -eq 0 ]; then # PostgreSQL runs as its own user, never as root
    as_pg=(runuser -u postgres --)
    user=postgres
    chown postgres "$scratch/pg"
    chmod 755 "$scratch"
fi
"${as_pg[@]}" "$pg_bin/initdb" -D "$scratch/pg/data" -U "$user" --auth=trust -E UTF8 --locale=C.UTF-8 > /dev/null
"${as_pg[@]}" "$pg_bin/pg_ctl" -D "$scratch/pg/data" -l "$scratch/pg/log" -w \
    -o "-k $scratch/pg -c listen_addresses='' -c max_connections=200" start > /dev/null
"${as_pg[@]}" "$pg_bin/createdb" -h "$scratch/pg" -U "$user" hall
db="postgresql://$user@/hall?host=$scratch/pg"
sql() { psql -qtA "$db" -c "$1"; }

"$build/tests/hall/hall_make_variants" "$submissions" "$scratch/variants"

start_server() { # N: the server's number
    rm -f "$scratch/port-$1"
    "$build/snarlwyrm-hall" --listen 127.0.0.1:0 --port-file "$scratch/port-$1" --database "$db" \
        --workers 0 --posts 100000/6000000 --gets 100000/100000 --max-queued 100000 \
        > /dev/null 2>> "$scratch/logs/server-$1" &
    server_pid[$1]=$!
    pids+=($!)
    for _ in $(seq 500); do [ -s "$scratch/port-$1" ] && break; sleep 0.01; done
    port[$1]=$(cat "$scratch/port-$1")
}
start_worker() { # N
    "$build/snarlwyrm-hall" --worker --workers 2 --lease-seconds 5 --database "$db" \
        2>> "$scratch/logs/worker-$1" &
    worker_pid[$1]=$!
    pids+=($!)
}
declare -a server_pid port worker_pid
start_server 1
start_server 2
for w in 1 2 3; do start_worker $w; done

# Each client sends its share, half to each server; a send that got no answer (its server
# was killed) is sent again, as a player's would be.
send() { # FILE INDEX
    local answer tries=0
    while :; do
        local s=$(( $2 % 2 + 1 ))
        answer=$(curl -s -o /dev/null -w '%{http_code}' --max-time 30 -X POST \
            --data-binary "@$1" "http://127.0.0.1:$(cat "$scratch/port-$s" 2> /dev/null || echo 1)/api/recordings" || true)
        case $answer in 200 | 201) echo "$answer $tries"; return ;; esac
        tries=$((tries + 1))
        sleep 0.2
    done
}
export -f send
export scratch
start=$(date +%s.%N)
seq 0 $((submissions - 1)) | xargs -P "$clients" -I{} bash -c 'send "$scratch/variants/variant-{}.rec" {}' > "$scratch/answers" &
sender=$!
# Server 2 killed while recordings arrive, and started again.
sleep 0.3
kill -KILL "${server_pid[2]}"
echo "killed server 2 (SIGKILL) with $(sql 'SELECT count(*) FROM recordings') recordings in"
start_server 2
# A worker killed in the middle of a replay: the jobs it held are taken again at their
# lease's end.
for _ in $(seq 200); do
    held=$(sql "SELECT recording_id FROM jobs WHERE worker LIKE '%:${worker_pid[1]}/%' AND lease_until > extract(epoch FROM now())" | tr '\n' ' ')
    [ -n "$held" ] && break
    sleep 0.01
done
kill -KILL "${worker_pid[1]}"
echo "killed worker 1 (SIGKILL) holding recording(s) $held"
wait $sender
sent_at=$(date +%s.%N)
for _ in $(seq 600); do
    [ "$(sql 'SELECT count(*) FROM jobs')" = 0 ] && break
    sleep 0.5
done
done_at=$(date +%s.%N)

resent=$(awk '$2 > 0' "$scratch/answers" | wc -l)
recordings=$(sql "SELECT count(*) FROM recordings")
verified=$(sql "SELECT count(*) FROM recordings WHERE state = 'verified'")
entries=$(sql "SELECT count(*) FROM entries")
twice=$(sql "SELECT count(*) FROM (SELECT recording_id FROM entries GROUP BY recording_id HAVING count(*) <> 1) t")
half=$(sql "SELECT count(*) FROM recordings r LEFT JOIN jobs j ON j.recording_id = r.id WHERE r.state = 'queued' AND j.recording_id IS NULL")
retaken=""
for id in $held; do
    retaken+="$id:$(sql "SELECT state FROM recordings WHERE id = $id"),$(sql "SELECT count(*) FROM entries WHERE recording_id = $id") entry "
done
echo "sent $submissions recordings from $clients clients at once to 2 servers ($(wc -l < "$scratch/answers") answered 200/201, $resent sent again after the kill) in $(echo "$sent_at - $start" | bc) s; all decided $(echo "$done_at - $start" | bc) s after the first"
echo "recordings $recordings, verified $verified, entries $entries, recordings with other than one entry $twice, half-written $half"
echo "the killed worker's job(s) taken again: $retaken"
[ "$recordings" = "$submissions" ] && [ "$verified" = "$submissions" ] && [ "$entries" = "$submissions" ] &&
    [ "$twice" = 0 ] && [ "$half" = 0 ] || { echo "hall-trial: FAILED"; exit 1; }
echo "hall-trial: passed"
