#!/usr/bin/env bash
# The Debian package on this machine, as root: build it, install it with dpkg,
# look at what it put where, then remove it with a hosts file and sudoers rules
# in place and check that its sections and its rules went and nothing else; then
# install it again and remove it while two users' copies of the program run.
# Every removal runs in a mount namespace of its own, with a scratch hosts file
# over /etc/hosts and an empty sudoers.d, so the machine's own are never touched
# (other tests use the same paths in namespaces of their own). The package is
# removed again however the test ends. Skips (77) when not root, or when a
# tamsel package is already installed (it is not this test's to remove).
#
# usage: package_test.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: installing a package needs root"
  exit 77
fi

# Checkouts side by side on one machine take turns: one dpkg database.
exec 9>/tmp/tamsel-package-test.lock
flock 9

# Any state but gone: a package half installed by a failed step counts.
installed() {
  local status
  status=$(dpkg-query -W -f='${db:Status-Status}' tamsel 2>/dev/null || true)
  [ -n "$status" ] && [ "$status" != not-installed ] && [ "$status" != config-files ]
}
not_installed() { ! installed; }
if installed; then
  echo "skipped: a tamsel package is installed on this machine already"
  exit 77
fi

work=$(mktemp -d)
failures=0
check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    failures=$((failures + 1))
  fi
}

# dpkg refuses at once while another dpkg or apt holds its lock; wait for it.
dpkg_with_lock() {
  local tries=0
  until dpkg "$@" 2>"$work/dpkg.err"; do
    if grep -q "lock" "$work/dpkg.err" && [ $tries -lt 60 ]; then
      tries=$((tries + 1))
      sleep 2
      continue
    fi
    cat "$work/dpkg.err" >&2
    return 1
  done
  cat "$work/dpkg.err" >&2
}

# `dpkg -r tamsel` with the package's removal script confined to scratch files:
# HOSTS bind-mounted over /etc/hosts and SUDOERS_D over /etc/sudoers.d. What
# dpkg itself changes (its database, /usr) is the machine's.
remove_in_namespace() {
  unshare -m --propagation private bash -euo pipefail -c '
    mount --bind "$1" /etc/hosts
    mount --bind "$2" /etc/sudoers.d
    tries=0
    until dpkg -r tamsel 2>"$3"; do
      grep -q lock "$3" && [ $tries -lt 60 ] || { cat "$3" >&2; exit 1; }
      tries=$((tries + 1))
      sleep 2
    done
    cat "$3" >&2
  ' bash "$1" "$2" "$work/dpkg-r.err"
}

cleanup() {
  if installed; then
    echo "removing the package left installed"
    printf '127.0.0.1\tlocalhost\n' >"$work/cleanup-hosts"
    mkdir -p "$work/cleanup-sudoers.d"
    remove_in_namespace "$work/cleanup-hosts" "$work/cleanup-sudoers.d" || true
  fi
  rm -rf "$work" "${userdir:-}"
}
trap cleanup EXIT

(cd "$build" && cpack -G DEB -B "$work/cpack" >"$work/cpack.log") || {
  cat "$work/cpack.log"
  exit 1
}
deb=$(ls "$work"/cpack/tamsel_*.deb)
echo "package: $(basename "$deb")"
dpkg-deb --field "$deb" Package Version Depends

dpkg_with_lock -i "$deb"

data=/usr/share
check "program in bin" test -x /usr/bin/tamsel
check "desktop entry is valid" desktop-file-validate $data/applications/com.tamsel.desktop.desktop
check "AppStream metadata is valid" appstreamcli validate --no-net $data/metainfo/com.tamsel.desktop.metainfo.xml
# polkit's DTD comes with polkitd, which the machine may lack (and which tests
# must not install): then the action is only checked to be well-formed.
policy=$data/polkit-1/actions/com.tamsel.desktop.policy
if [ -f $data/polkit-1/policyconfig-1.dtd ]; then
  check "polkit action is valid" xmllint --noout --dtdvalid $data/polkit-1/policyconfig-1.dtd "$policy"
else
  check "polkit action is well-formed (no polkit DTD here to validate it)" xmllint --noout "$policy"
fi
for size in 16 22 24 32 48 64 128 256 512; do
  icon=$data/icons/hicolor/${size}x${size}/apps/com.tamsel.desktop.png
  check "icon ${size}x${size}" sh -c "file '$icon' | grep -q 'PNG image data, $size x $size, 8-bit/color RGBA'"
done
# The administrator prompts run the program's own helper, which the polkit
# actions name. In a namespace of the test, for a user (nobody) as pkexec and
# sudo would name them: the helper writes a bind-mounted /etc/hosts from the
# text on its standard input when only the blocked names change, and installs a
# rule that lets that user's sudo run the helper's write and nothing else.
helper=/usr/libexec/tamsel/tamsel-hosts-write
check "write helper installed, root's alone" sh -c \
  "test -x $helper && test \"\$(stat -c '%U %a' $helper)\" = 'root 755'"
check "both polkit actions name the helper" sh -c \
  "grep -c '<annotate key=\"org.freedesktop.policykit.exec.path\">$helper</annotate>' '$policy' | grep -qx 2"
userdir=$(mktemp -d /tmp/tamsel-package-user.XXXXXX)
chmod 755 "$userdir"
section() { printf '# === Tamsel Permanent Block -- DO NOT EDIT ===\n%s# === End Tamsel Permanent Block ===\n' "$1"; }
printf '127.0.0.1\tlocalhost\n%s' "$(section $'0.0.0.0 c.example\n')" >"$userdir/first"
printf '\n' >>"$userdir/first"
printf '127.0.0.1\tlocalhost\n%s\n' "$(section $'0.0.0.0 d.example\n')" >"$userdir/second"
printf '127.0.0.1\tlocalhost\n%s\n' "$(section $'6.6.6.6 d.example\n')" >"$userdir/redirect"
printf '6.6.6.6 bank.example\n' >"$userdir/outside"
chmod 644 "$userdir"/*
printf '127.0.0.1\tlocalhost\n' >"$work/helper-hosts"
mkdir -m 750 "$work/helper-sudoers.d"
check "the helper changes only blocked names, and the user's rule allows only its write" \
  unshare -m --propagation private bash -euo pipefail -c '
    mount --bind "$1" /etc/hosts
    mount --bind "$2" /etc/sudoers.d
    helper=$3 dir=$4 nobody=$(id -u nobody)
    PKEXEC_UID=$nobody "$helper" write-hosts <"$dir/first"
    cmp "$dir/first" /etc/hosts
    for refused in redirect outside; do
      ! PKEXEC_UID=$nobody "$helper" write-hosts <"$dir/$refused" 2>/dev/null
      cmp "$dir/first" /etc/hosts
    done
    PKEXEC_UID=$nobody "$helper" install-rule
    rule=/etc/sudoers.d/tamsel-$nobody
    test "$(stat -c "%a %U" "$rule")" = "440 root"
    visudo -c -q -f "$rule"
    runuser -u nobody -- sudo -n "$helper" write-hosts <"$dir/second" 2>/dev/null
    cmp "$dir/second" /etc/hosts
    ! runuser -u nobody -- sudo -n "$helper" write-hosts <"$dir/redirect" 2>/dev/null
    ! runuser -u nobody -- sudo -n "$helper" install-rule 2>/dev/null
    ! runuser -u nobody -- sudo -n /usr/bin/install -m 644 "$dir/redirect" /etc/hosts 2>/dev/null
    ! runuser -u nobody -- sudo -n /bin/cp "$dir/redirect" /etc/hosts 2>/dev/null
    cmp "$dir/second" /etc/hosts
  ' bash "$work/helper-hosts" "$work/helper-sudoers.d" "$helper" "$userdir"
check "manual page" sh -c "LC_ALL=C man -l $data/man/man1/tamsel.1.gz | grep -q -- --remove-sections"
version=$(tamsel --version)
check "tamsel --version ($version)" test "$version" = "tamsel $(dpkg-deb --field "$deb" Version)"
handler=$(env -u XDG_CURRENT_DESKTOP -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$work" \
  xdg-mime query default x-scheme-handler/tamsel || true)
check "tamsel: links open with the desktop entry ($handler)" test "$handler" = com.tamsel.desktop.desktop

# The removal: user lines with every kind of line end around two sections, the
# program's rule and a rule of someone else.
user_lines=$'127.0.0.1\tlocalhost\r\n# my own line  \r\n10.0.0.2 nas.home\n\n::1 ip6-localhost'
printf '%s' "$user_lines" >"$work/expected"
{
  printf '127.0.0.1\tlocalhost\r\n# my own line  \r\n'
  printf '# === Tamsel Permanent Block -- DO NOT EDIT ===\n0.0.0.0 a.example\n0.0.0.0 www.a.example\n'
  printf '# === End Tamsel Permanent Block ===\n10.0.0.2 nas.home\n\n'
  printf '# === Tamsel Scheduled Block [quick] -- Active Until 2030-01-01T00:00:00Z ===\n'
  printf '0.0.0.0 b.example\n# === End Tamsel Scheduled Block [quick] ===\n::1 ip6-localhost'
} >"$work/hosts"
chmod 644 "$work/hosts"
mkdir -m 750 "$work/sudoers.d"
echo "nobody ALL=(root) NOPASSWD: /bin/true" >"$work/sudoers.d/tamsel"
echo "nobody ALL=(root) NOPASSWD: /bin/true" >"$work/sudoers.d/tamsel-65534"
echo "nobody ALL=(root) NOPASSWD: /bin/false" >"$work/sudoers.d/other"
chmod 440 "$work/sudoers.d/tamsel" "$work/sudoers.d/tamsel-65534" "$work/sudoers.d/other"

check "dpkg -r" remove_in_namespace "$work/hosts" "$work/sudoers.d"
check "package removed" not_installed
check "program gone" test ! -e /usr/bin/tamsel
check "only its sudoers rules removed" test "$(ls -A "$work/sudoers.d")" = other
check "sections gone, the user's lines byte for byte" cmp "$work/expected" "$work/hosts"

# Removed while two users' copies run, each blocking a site for good: root's,
# which writes the file itself, and nobody's, which writes through the helper
# and its own rule. Both sections stand in the file together (each copy keeps
# the other user's); on removal both copies learn of it, end within seconds
# and do not put their sections back.
dpkg_with_lock -i "$deb"
printf '127.0.0.1\tlocalhost\n' >"$work/running-hosts"
chmod 644 "$work/running-hosts"
mkdir -m 755 "$work/running-sudoers.d"  # as Debian has it: users see their rule
mkdir -p "$work/running/data"
printf '{"onboarding_done": true, "lifetime": [{"id": "f1", "domain": "blocked.example", "confirmed_at": "2026-01-01T00:00:00.000Z"}]}' \
  >"$work/running/data/state.json"
mkdir -p "$userdir/running/data"
printf '{"onboarding_done": true, "lifetime": [{"id": "f2", "domain": "user.example", "confirmed_at": "2026-01-01T00:00:00.000Z"}]}' \
  >"$userdir/running/data/state.json"
chown -R nobody: "$userdir/running"
check "removed while two users' copies run: both sections stand together, the copies end, and the sections stay gone" \
  unshare -m --propagation private bash -euo pipefail -c '
    mount --bind "$1" /etc/hosts
    mount --bind "$2" /etc/sudoers.d
    run=$3 user_run=$4 helper=$5
    nobody=$(id -u nobody)
    # nobody'"'"'s rule, as the administrator'"'"'s prompt would install it.
    PKEXEC_UID=$nobody "$helper" install-rule
    # The X server picks a free display and says it once it takes clients;
    # -noreset as tests/desktop/on-display has it.
    mkfifo "$run/display"
    Xvfb -displayfd 3 -nolisten tcp -noreset 3>"$run/display" >/dev/null 2>&1 &
    xvfb=$!
    read -r number <"$run/display" || true
    rm "$run/display"
    [ -n "$number" ] || { echo "Xvfb did not start" >&2; exit 1; }
    display=:$number
    programs=()
    trap "kill \${programs[*]:-} $xvfb 2>/dev/null || true" EXIT
    env -i PATH=/usr/bin:/bin HOME="$run" DISPLAY="$display" TAMSEL_DATA_DIR="$run/data" \
      XDG_CONFIG_HOME="$run/config" TAMSEL_API_URL=http://127.0.0.1:9 \
      /usr/bin/tamsel --minimized >"$run/tamsel.out" 2>&1 &
    programs+=($!)
    runuser -u nobody -- env -i PATH=/usr/bin:/bin HOME="$user_run" DISPLAY="$display" \
      TAMSEL_DATA_DIR="$user_run/data" XDG_CONFIG_HOME="$user_run/config" \
      XDG_CACHE_HOME="$user_run/cache" TAMSEL_API_URL=http://127.0.0.1:9 \
      /usr/bin/tamsel --minimized >"$user_run/tamsel.out" 2>&1 &
    programs+=($!)
    logs() { cat "$run/tamsel.out" "$user_run/tamsel.out" /etc/hosts >&2; }
    # One generous deadline for each condition the test waits for.
    wait_for() { local i; for ((i = 0; i < 1800; i++)); do "$@" && return 0; sleep 0.1; done; return 1; }
    # In one read of the file: a copy that took the other user'"'"'s section out
    # with its own write would never let both stand.
    both_blocked() {
      local text
      text=$(cat /etc/hosts)
      [[ $text == *"0.0.0.0 blocked.example"* && $text == *"0.0.0.0 user.example"* ]]
    }
    wait_for both_blocked || { echo "the two sections never stood together" >&2; logs; exit 1; }
    tries=0
    until dpkg -r tamsel 2>"$run/dpkg.err"; do
      grep -q lock "$run/dpkg.err" && [ $tries -lt 60 ] || { cat "$run/dpkg.err" >&2; exit 1; }
      tries=$((tries + 1))
      sleep 2
    done
    for program in "${programs[@]}"; do
      wait_for sh -c "! kill -0 $program 2>/dev/null" || { echo "a running copy did not end" >&2; logs; exit 1; }
      wait "$program" || true
    done
    ! grep -q "Tamsel" /etc/hosts
    grep -q "being removed" "$run/tamsel.out"
    grep -q "being removed" "$user_run/tamsel.out"
  ' bash "$work/running-hosts" "$work/running-sudoers.d" "$work/running" "$userdir/running" "$helper"
check "package removed with the copies running" not_installed
check "the running copies' hosts file holds the user's lines only" \
  test "$(cat "$work/running-hosts")" = "$(printf '127.0.0.1\tlocalhost')"
check "removal took nobody's rule away" test -z "$(ls -A "$work/running-sudoers.d")"

# lintian's errors and warnings fail the test; its notes are shown.
echo "lintian:"
lintian --tag-display-limit 0 -I "$deb" 2>&1 | grep -v 'running with root privileges' | tee "$work/lintian.log" || true
check "lintian reports no error or warning" sh -c "! grep -q '^[EW]: ' '$work/lintian.log'"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
