#!/usr/bin/env bash
# Fresh-system check: makes a minimal Debian 12 root file system with
# mmdebstrap from this machine's own package sources, copies the project into
# it and runs there, as root, the two Quick start commands of README.md,
# taken from the README as they stand; then the first again, as a user who
# installs what is missing through sudo. Fails when a command fails or when
# the example prints anything but the line the README shows. Prints the time
# of each stage and the test summary.
#
# Usage: .ci/fresh.sh [WORK_DIR]        (default build-ci-fresh)
# Needs root and the Debian package mmdebstrap. Downloaded packages are kept
# in WORK_DIR/apt-cache, or in VEL_FRESH_APT_CACHE when that is set, for the
# next run.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
    echo "fresh: $*" >&2
    exit 1
}

# ---- Run inside mmdebstrap's customize stage: ROOT has /dev, /proc and /sys
# mounted and is cleaned up by mmdebstrap afterwards.
if [[ ${1-} == --inside ]]; then
    root=$2 work=$3
    mapfile -t commands <"$work/commands"
    expected=$(<"$work/expected")
    shell=$(<"$work/shell")

    # run USER DIR COMMAND: runs COMMAND in DIR as USER, with the shell of
    # the README and the environment of a new login; nothing of this
    # machine's environment.
    run() {
        local user=$1 dir=$2 command=$3 home=/home/$1 path=/usr/local/bin:/usr/bin:/bin
        [[ $user != root ]] || home=/root path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
        chroot "$root" /usr/sbin/runuser -u "$user" -- /usr/bin/env -i HOME="$home" USER="$user" \
            LOGNAME="$user" TERM=dumb PATH="$path" "$shell" -c "cd $dir && $command" </dev/null
    }
    # step NAME USER DIR COMMAND: runs COMMAND as above, its output in
    # WORK/NAME.log, and prints its time; stops the check if it fails.
    step() {
        local name=$1 user=$2 dir=$3 command=$4 start=$SECONDS status=0 elapsed
        echo "fresh: $name, as $user in $dir ($shell):"
        echo "    $command"
        run "$user" "$dir" "$command" >"$work/$name.log" 2>&1 || status=$?
        elapsed=$((SECONDS - start))
        printf 'fresh: %s took %dm%02ds, exit status %d\n' "$name" $((elapsed / 60)) $((elapsed % 60)) "$status"
        if ((status != 0)); then
            tail -n 60 "$work/$name.log"
            fail "$name failed (its whole output is in $work/$name.log)"
        fi
    }
    # check_example NAME USER DIR: the example is the last step of the first
    # command, so the output of NAME ends with the README's line; run alone,
    # it prints that line and nothing else.
    check_example() {
        local name=$1 user=$2 dir=$3 last example out
        last=$(tail -n 1 "$work/$name.log")
        [[ $last == "$expected" ]] || fail "$name ends with \"$last\", not \"$expected\""
        example=${commands[0]##*&& }
        out=$(run "$user" "$dir" "$example" 2>&1; echo x)
        [[ $out == "$expected"$'\n'x ]] || fail "the example \"$example\" printed \"${out%x}\", not \"$expected\""
        echo "fresh: the example printed: $expected"
    }

    step command1 root /root/velpack "${commands[0]}"
    check_example command1 root /root/velpack
    step command2 root /root/velpack "${commands[1]}"
    grep -q '^100% tests passed, 0 tests failed out of [1-9]' "$work/command2.log" || fail "no test summary of a passing run"
    echo "fresh: test summary:"
    sed -n '/tests passed, /,$p' "$work/command2.log" | sed 's/^/    /'

    # Through sudo: a user who may use sudo runs the first command in a copy
    # of their own, with make missing, which is then installed through sudo.
    {
        run root / "apt-get -q install -y sudo && apt-get -q remove -y make && useradd --create-home dev"
        echo 'dev ALL=(ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/dev"
        tar -xf "$work/source.tar" -C "$root/home/dev"
        run root / "chown -R dev:dev /home/dev/velpack"
    } >"$work/sudo-setup.log" 2>&1 || { cat "$work/sudo-setup.log"; fail "could not set up the user with sudo"; }
    step command1-sudo dev /home/dev/velpack "${commands[0]}"
    grep -q '^prerequisites: installing make$' "$work/command1-sudo.log" || fail "make was not installed through sudo"
    check_example command1-sudo dev /home/dev/velpack
    exit 0
fi

# ---- Outside: take the commands from the README, copy the project, make the
# root file system and run the commands in it.
[[ $(id -u) == 0 ]] || fail "needs root (mmdebstrap and chroot)"
command -v mmdebstrap >/dev/null || fail "needs mmdebstrap (Debian package mmdebstrap)"

work=$(realpath -m "${1:-build-ci-fresh}")
root=$work/root
cache=$(realpath -m "${VEL_FRESH_APT_CACHE:-$work/apt-cache}")
# mmdebstrap's copying hooks take paths without white space.
[[ $work$cache != *[[:space:]]* ]] || fail "the paths $work and $cache must not hold white space"
# A root file system that still has something mounted (after a run that was
# killed) is not removed: that would remove what is mounted too.
remove_root() {
    if findmnt -rn -o TARGET | grep -q "^$root\(/\|$\)"; then
        fail "something is still mounted under $root"
    fi
    rm -rf "$root"
}
remove_root
rm -f "$work"/*.log "$work/source.tar"
mkdir -p "$work" "$cache"

# The Quick start section: its first code block holds the two commands, the
# second the line the example prints.
quick_start=$(awk '/^## /{on = ($0 == "## Quick start")} on' README.md)
[[ -n $quick_start ]] || fail "README.md has no Quick start section"
block() {
    awk -v want="$1" '/^```/{ if (inside) inside = 0; else { inside = 1; n++ }; next } inside && n == want' <<<"$quick_start"
}
block 1 | grep -v '^[[:space:]]*$' >"$work/commands" || true
block 2 >"$work/expected"
# The language of the first block is the shell that runs the commands.
shell=$(awk '/^```/{ print substr($0, 4); exit }' <<<"$quick_start")
printf '%s\n' "$shell" >"$work/shell"
case $shell in
sh | bash) ;;
*) fail "the Quick start commands are marked \"$shell\", not sh or bash" ;;
esac
(($(wc -l <"$work/commands") == 2)) || fail "the first block of the Quick start does not hold two commands"
(($(wc -l <"$work/expected") == 1)) || fail "the second block of the Quick start does not hold one line"

# The project as it is checked out, without build folders or anything else
# git ignores; a copy that is not a git checkout is taken whole but for
# build*/ and .git.
if [[ -e .git ]]; then
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [[ -e $file ]] && printf '%s\0' "$file"; done |
        tar --null -T - --transform 's,^,velpack/,' -cf "$work/source.tar"
else
    tar --exclude='./build*' --exclude=./.git --transform 's,^\./,velpack/,' -cf "$work/source.tar" .
fi
files=$(tar -tf "$work/source.tar" | grep -vc '/$' || true)
((files > 0)) || fail "no files of the project to copy"
grep -qx 'velpack/README.md' < <(tar -tf "$work/source.tar") || fail "README.md is not in the copy"
echo "fresh: $files files of the project copied to /root/velpack"

# The Debian sources of this machine (deb822 or one-line), no others.
sources=/etc/apt/sources.list.d/debian.sources
[[ -f $sources ]] || sources=/etc/apt/sources.list
[[ -f $sources ]] || fail "no Debian package sources on this machine"
echo "fresh: package sources from $sources"

self=$(realpath .ci/fresh.sh)
start=$(date +%s)
# dpkg without fsync, as in Debian's container images: the root file system is
# thrown away after the check. The hooks in single quotes are expanded by
# mmdebstrap's shell, with the root file system as $1.
# shellcheck disable=SC2016
mmdebstrap --variant=minbase --mode=root --format=directory --quiet --dpkgopt=force-unsafe-io \
    --setup-hook='mkdir -p "$1"/var/cache/apt/archives' \
    --setup-hook="sync-in $cache /var/cache/apt/archives/" \
    --customize-hook="tar-in $work/source.tar /root" \
    --customize-hook="echo \"fresh: root file system made in \$((\$(date +%s) - $start)) s\"" \
    --customize-hook="bash $self --inside \"\$1\" $work" \
    --customize-hook="sync-out /var/cache/apt/archives $cache" \
    bookworm "$root" "$sources"
# Kept after a failure, to look into.
remove_root
echo "fresh: passed in $(($(date +%s) - start)) s"
