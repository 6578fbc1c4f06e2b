#!/usr/bin/env bash
# The fleet test: lumaflash-update with several emulated monitors on one bus, and the
# Ansible collection integrations/ansible/lumaflash/monitor driven by a real ansible-playbook
# against eight hosts, each with its own emulated monitor (state file, HOME, XDG folders),
# the first play over SSH to an sshd this script starts on 127.0.0.2-127.0.0.9.
#   scripts/fleet-test.sh [BUILD_DIR]     (default build; needs lumaflash-update, pnutool,
#                                          sim-test-firmware and the sample built there)
# Only loopback addresses are ever a target. The SSH play needs root (for sshd and a test
# user, removed again at the end); without it, or without sshd, that play runs over the
# local connection instead, and the script says so.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(cd "${1:-build}" && pwd)
for program in ansible-playbook ansible-doc ansible-galaxy flake8; do
  command -v "$program" >/dev/null || { echo "fleet-test: $program is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/lf-fleet-XXXXXX)
chmod 755 "$work"
user=""
sshd_pid=""
cleanup() {
  if [ -n "$sshd_pid" ]; then kill "$sshd_pid" 2>/dev/null || true; wait "$sshd_pid" 2>/dev/null || true; fi
  if [ -n "$user" ]; then userdel --force "$user" 2>/dev/null || echo "fleet-test: user $user could not be removed" >&2; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FLEET TEST FAILED: $*" >&2; exit 1; }
pass() { echo "ok: $*"; }

mkdir -p "$work/bin" "$work/files"
cp "$build/tools/lumaflash-update" "$work/bin/"
tool="$work/bin/lumaflash-update"
collection="$root/integrations/ansible/lumaflash/monitor"

echo "== the collection: flake8, ansible-doc, ansible-galaxy collection build"
flake8 --config "$collection/.flake8" "$collection"
mkdir -p "$work/collections"
ln -s "$root/integrations/ansible" "$work/collections/ansible_collections"
export ANSIBLE_COLLECTIONS_PATH="$work/collections"
for module in update info; do
  doc=$(ansible-doc "lumaflash.monitor.$module") || fail "ansible-doc lumaflash.monitor.$module"
  grep -q "EXAMPLES" <<<"$doc" && grep -q "RETURN VALUES" <<<"$doc" ||
    fail "ansible-doc lumaflash.monitor.$module lacks examples or return values"
done
ansible-galaxy collection build --output-path "$work" "$collection" >/dev/null
[ -f "$work/lumaflash-monitor-1.0.0.tar.gz" ] || fail "ansible-galaxy collection build made no archive"
pass "flake8 clean, ansible-doc renders both modules, the collection builds"

echo "== update files: the sample, an older file, another model's file"
make_file() {  # NAME MODEL TARGET KEY
  local dir="$work/pack-$1"
  mkdir -p "$dir"
  cp tools/pnutool/sample/loader.bin tools/pnutool/sample/scaler.bin "$dir/"
  "$build/sim/sim-test-firmware" "$3" 6144 "$dir/main.bin" >/dev/null
  python3 - "$dir/manifest.json" "$2" "$3" "$4" <<'EOF'
import json, sys
manifest = json.load(open('tools/pnutool/sample/manifest.json'))
manifest['model'], manifest['target_version'] = sys.argv[2], sys.argv[3]
manifest['blocks'] = manifest['blocks'][:1]
manifest['blocks'][0]['key'] = sys.argv[4]
json.dump(manifest, open(sys.argv[1], 'w'))
EOF
  "$build/tools/pnutool" pack "$dir/manifest.json" "$work/files/$1.pnu" >/dev/null
}
cp "$build/samples/sample.pnu" "$work/files/sample.pnu"
make_file older KT304A 100010000010001 100000000000000
make_file other-model KT305A 100100000010010 100021000110003
mkdir -p "$work/folder"
cp "$work/files/"*.pnu "$work/folder/"

echo "== two emulated monitors on one bus"
pair() {  # STATE_DIR ARGS...: the tool on two monitors, runtime folder of its own
  local dir="$1"; shift
  mkdir -p "$dir/a" "$dir/b"
  XDG_RUNTIME_DIR="$dir" "$tool" "--emulated=$dir/a/monitor.state" "--emulated=$dir/b/monitor.state" "$@" </dev/null
}
status() { set +e; "$@" >"$work/out.txt" 2>&1; local s=$?; set -e; echo "$s"; }
listed=$(pair "$work/pair1" --list)
grep -q "KT304A (S/N:20260001)" <<<"$listed" && grep -q "KT304A (S/N:20260002)" <<<"$listed" ||
  fail "--list does not show both monitors: $listed"
pass "--list shows both monitors"
s=$(status pair "$work/pair1" "$work/files/sample.pnu")
[ "$s" = 7 ] || fail "no --serial with two monitors gave $s, not 7: $(cat "$work/out.txt")"
grep -q "20260002" "$work/out.txt" || fail "the refusal does not list the monitors"
pass "no --serial with two monitors: exit 7, both listed"
s=$(status pair "$work/pair1" --check --serial 20260002 "$work/files/sample.pnu")
[ "$s" = 0 ] || fail "--check --serial gave $s: $(cat "$work/out.txt")"
s=$(status pair "$work/pair1" --all "$work/files/sample.pnu")
[ "$s" = 0 ] || fail "--all gave $s: $(cat "$work/out.txt")"
versions=$(pair "$work/pair1" --list)
[ "$(grep -c "10010-10001-10010" <<<"$versions")" = 2 ] || fail "--all did not update both: $versions"
s=$(status pair "$work/pair1" --all "$work/files/sample.pnu")
[ "$s" = 6 ] || fail "--all again gave $s, not 6: $(cat "$work/out.txt")"
pass "--all updates both monitors; again, exit 6"
picked=$(pair "$work/pair2" --check --all --from "$work/folder" --json)
python3 - "$picked" <<'EOF' || fail "--check --from does not pick the sample for each monitor: $picked"
import json, sys
checks = json.loads(sys.argv[1])
assert len(checks) == 2, checks
for check in checks:
    assert check['file'].endswith('/sample.pnu') and check['would_apply'], check
EOF
s=$(status pair "$work/pair2" --from "$work/folder" --serial 20260001)
[ "$s" = 0 ] || fail "--from gave $s: $(cat "$work/out.txt")"
s=$(status pair "$work/pair2" --from "$work/folder" --serial 20260001)
[ "$s" = 6 ] || fail "--from on an updated monitor gave $s, not 6: $(cat "$work/out.txt")"
cp "$work/files/sample.pnu" "$work/folder/sample-copy.pnu"
s=$(status pair "$work/pair2" --from "$work/folder" --serial 20260002)
[ "$s" = 1 ] && grep -q "sample-copy.pnu" "$work/out.txt" ||
  fail "two fitting files were not refused by name ($s): $(cat "$work/out.txt")"
rm "$work/folder/sample-copy.pnu"
pass "--from picks the sample among an older and another model's file; 6 once applied; two fitting refused"

echo "== Ansible: eight hosts, each with its own emulated monitor"
hosts=8
port=$((22000 + $$ % 20000))
ssh_ok=""
if [ "$(id -u)" = 0 ] && [ -x /usr/sbin/sshd ] && command -v ssh-keygen >/dev/null; then
  ssh_ok=yes
else
  echo "fleet-test: SKIPPED the SSH play (needs root and openssh-server); it runs over the local connection"
fi

# Fresh hosts: each has a folder with its own HOME, XDG folders and monitor state.
fresh_hosts() {  # ROUND
  for i in $(seq 1 "$hosts"); do
    local h="$work/$1/h$i"
    mkdir -p "$h/home" "$h/state" "$h/config" "$h/cache" "$h/run" "$h/monitor"
    chmod 700 "$h/run"
  done
}
inventory() {  # ROUND FILE_FOR_H3
  {
    echo "[fleet]"
    for i in $(seq 1 "$hosts"); do
      local h="$work/$1/h$i"
      local file="$work/files/sample.pnu"
      [ "$i" = 3 ] && file="$2"
      echo "h$i ansible_host=127.0.0.$((i + 1)) host_dir=$h firmware_file=$file"
    done
    echo "[fleet:vars]"
    echo "ansible_python_interpreter=/usr/bin/python3"
    echo "tool=$tool"
    if [ -n "$ssh_ok" ]; then
      echo "ansible_port=$port"
      echo "ansible_user=$user"
      echo "ansible_ssh_private_key_file=$work/ssh/id"
      echo "ansible_ssh_common_args='-o UserKnownHostsFile=$work/ssh/known_hosts -o StrictHostKeyChecking=yes'"
    fi
  } >"$work/$1/inventory"
}
cat >"$work/rollout.yml" <<'EOF'
- name: Roll the firmware out
  hosts: fleet
  gather_facts: false
  environment:
    HOME: "{{ host_dir }}/home"
    XDG_STATE_HOME: "{{ host_dir }}/state"
    XDG_CONFIG_HOME: "{{ host_dir }}/config"
    XDG_CACHE_HOME: "{{ host_dir }}/cache"
    XDG_RUNTIME_DIR: "{{ host_dir }}/run"
  tasks:
    - name: Gather the monitors
      lumaflash.monitor.info:
        emulated_state: "{{ host_dir }}/monitor/monitor.state"
        executable: "{{ tool }}"
    - name: One emulated monitor with its serial number
      ansible.builtin.assert:
        that:
          - lumaflash_monitors | length == 1
          - lumaflash_monitors[0].serial == "20260001"
    - name: Update it
      lumaflash.monitor.update:
        file: "{{ firmware_file }}"
        emulated_state: "{{ host_dir }}/monitor/monitor.state"
        executable: "{{ tool }}"
        timeout: 300
EOF

recap() {  # LOG HOST: that host's line of the play recap
  grep -E "^h$2 +:" "$1" | tail -1
}
expect_recap() {  # LOG WHAT CHANGED FAILED [HOSTS...]
  local log=$1 what=$2 changed=$3 failed=$4
  shift 4
  local ids=("$@")
  [ ${#ids[@]} -gt 0 ] || mapfile -t ids < <(seq 1 "$hosts")
  for i in "${ids[@]}"; do
    local line
    line=$(recap "$log" "$i")
    grep -q "changed=$changed .*failed=$failed " <<<"$line" ||
      fail "$what: h$i ended '$line', not changed=$changed failed=$failed (log $log)"
  done
}
playbook() {  # ROUND LOG ARGS...
  local round=$1 log=$2
  shift 2
  set +e
  # No SSH connection outlives the run (ControlPersist would keep the test user's sessions).
  ANSIBLE_SSH_ARGS="-o ControlMaster=no" ANSIBLE_PIPELINING=1 ANSIBLE_FORKS=4 ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ansible-playbook --forks 4 \
    -i "$work/$round/inventory" "$work/rollout.yml" "$@" >"$log" 2>&1
  local s=$?
  set -e
  echo "$s"
}

if [ -n "$ssh_ok" ]; then
  user="lffleet$$"
  # '*': no password, and not locked (sshd without PAM refuses a locked account's key).
  useradd --no-create-home --home-dir "$work/userhome" --shell /bin/sh --password '*' "$user"
  mkdir -p "$work/userhome" "$work/ssh" /run/sshd
  chown "$user" "$work/userhome"
  ssh-keygen -q -t ed25519 -N "" -f "$work/ssh/host_key"
  ssh-keygen -q -t ed25519 -N "" -f "$work/ssh/id"
  cp "$work/ssh/id.pub" "$work/ssh/authorized_keys"
  chmod 644 "$work/ssh/authorized_keys"
  for i in $(seq 1 "$hosts"); do
    echo "[127.0.0.$((i + 1))]:$port $(cut -d' ' -f1-2 "$work/ssh/host_key.pub")"
  done >"$work/ssh/known_hosts"
  {
    for i in $(seq 1 "$hosts"); do echo "ListenAddress 127.0.0.$((i + 1)):$port"; done
    echo "HostKey $work/ssh/host_key"
    echo "AuthorizedKeysFile $work/ssh/authorized_keys"
    echo "PidFile $work/ssh/sshd.pid"
    echo "AllowUsers $user"
    echo "PasswordAuthentication no"
    echo "KbdInteractiveAuthentication no"
    echo "PermitRootLogin no"
    echo "UsePAM no"
    echo "StrictModes no"
    echo "MaxStartups 20"
    echo "Subsystem sftp internal-sftp"
  } >"$work/ssh/sshd_config"
  /usr/sbin/sshd -D -e -f "$work/ssh/sshd_config" 2>"$work/ssh/sshd.log" &
  sshd_pid=$!
  for _ in $(seq 1 50); do
    ssh -i "$work/ssh/id" -p "$port" -o BatchMode=yes -o UserKnownHostsFile="$work/ssh/known_hosts" \
      "$user@127.0.0.2" true 2>/dev/null && break
    sleep 0.2
  done
fi

fresh_hosts round1
inventory round1 "$work/files/sample.pnu"
[ -n "$ssh_ok" ] && chown -R "$user" "$work/round1"
s=$(playbook round1 "$work/first.log")
[ "$s" = 0 ] || { cat "$work/first.log" "$work/ssh/sshd.log" 2>/dev/null; fail "the first run failed ($s)"; }
expect_recap "$work/first.log" "first run" 1 0
pass "first run${ssh_ok:+ (over SSH to 127.0.0.2-127.0.0.$((hosts + 1)))}: all $hosts changed"

# The rest runs over the local connection, as the same user.
inventory round1 "$work/files/sample.pnu"
s=$(playbook round1 "$work/second.log" -e ansible_connection=local -e ansible_user="$(id -un)")
[ "$s" = 0 ] || { cat "$work/second.log"; fail "the second run failed ($s)"; }
expect_recap "$work/second.log" "second run" 0 0
pass "second run: none changed"

fresh_hosts round2
inventory round2 "$work/files/sample.pnu"
for i in $(seq 1 "$hosts"); do
  h="$work/round2/h$i"
  XDG_RUNTIME_DIR="$h/run" "$tool" "--emulated=$h/monitor/monitor.state" --list >/dev/null
  cp "$h/monitor/monitor.state" "$h/before.state"
done
s=$(playbook round2 "$work/check.log" --check -e ansible_connection=local -e ansible_user="$(id -un)")
[ "$s" = 0 ] || { cat "$work/check.log"; fail "the check-mode run failed ($s)"; }
expect_recap "$work/check.log" "check mode" 1 0
for i in $(seq 1 "$hosts"); do
  h="$work/round2/h$i"
  cmp -s "$h/monitor/monitor.state" "$h/before.state" || fail "check mode changed the state of h$i"
  records=$(find "$h" -name .backup)
  [ -z "$records" ] || fail "check mode left a backup record on h$i: $records"
done
pass "check mode on fresh states: $hosts would change, every state file byte-identical"

fresh_hosts round3
inventory round3 "$work/files/other-model.pnu"
s=$(playbook round3 "$work/mixed.log" -e ansible_connection=local -e ansible_user="$(id -un)")
[ "$s" != 0 ] || fail "a host with another model's file did not fail the run"
expect_recap "$work/mixed.log" "another model's file" 0 1 3
expect_recap "$work/mixed.log" "the others beside it" 1 0 1 2 4 5 6 7 8
message=$(XDG_RUNTIME_DIR="$work/round3/h3/run" "$tool" "--emulated=$work/round3/h3/monitor/monitor.state" \
  --check --json "$work/files/other-model.pnu" | python3 -c 'import json,sys; print(json.load(sys.stdin)["message"])' || true)
[ -n "$message" ] && grep -qF "$message" "$work/mixed.log" ||
  fail "the failed task does not carry the tool's message '$message'"
pass "another model's file fails h3 with the tool's message; the other $((hosts - 1)) complete"
echo "== fleet test passed"
