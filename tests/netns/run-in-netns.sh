#!/bin/sh
# Runs a test program in a private network namespace of its own, so that tests on the system's
# fixed ports and multicast groups run side by side and never touch the machine's network:
#   lo up; a veth pair whose inner end is eth0 with 192.0.2.1/24 (a documentation address that
#   never leaves the namespace) and whose other end is up; multicast 224.0.0.0/4 via eth0;
#   ephemeral ports 61000 to 65535, clear of every fixed port (below).
# With --hostname NAME the program also gets a host name of its own that resolves to 192.0.2.1
# (private UTS and mount namespaces, a private /etc/hosts), and the veth's other end gets
# 192.0.2.7, an address of this machine that the host name does not name, from which datagrams
# reach eth0's sockets as from another host.
# With --private-tmp the program also gets an empty /tmp of its own (a private mount namespace),
# for programs that use fixed paths there (the serial-interface daemon's /tmp/serif); a program
# and a working directory under /tmp (a checkout there) stay where they are.
# Usage: run-in-netns.sh [--hostname NAME] [--private-tmp] PROGRAM [ARGUMENT...]
#   (as root; CTest does it for k_add_test NETNS, HOSTNAME or PRIVATE_TMP)
set -eu

fail() {
    echo "run-in-netns: $*" >&2
    exit 1
}

if [ "${1:-}" = "--inside" ]; then
    shift
    name=$1
    private_tmp=$2
    shift 2
    if [ -n "$private_tmp" ]; then
        # A program built under /tmp, and the working directory (a checkout there), stay
        # reachable at their own paths: their top directories are held aside, then bound back
        # into the empty /tmp.
        keeps=
        for path in "$1" "$PWD"; do
            case "$path" in
                /tmp/?*)
                    top=$(echo "$path" | cut -d/ -f1-3)
                    case " $keeps " in *" $top "*) ;; *) keeps="$keeps $top" ;; esac
                    ;;
            esac
        done
        holds=
        for keep in $keeps; do
            hold=$(mktemp -d /dev/shm/run-in-netns.XXXXXX) || fail "cannot make a holding directory"
            mount --bind "$keep" "$hold" || fail "cannot hold $keep aside"
            holds="$holds $keep=$hold"
        done
        mount -t tmpfs -o mode=1777 tmpfs /tmp || fail "cannot mount a private /tmp"
        for pair in $holds; do
            keep=${pair%%=*}
            hold=${pair#*=}
            mkdir -p "$keep" && mount --bind "$hold" "$keep" || fail "cannot bind $keep back"
            umount "$hold" && rmdir "$hold"
        done
        # The working directory as its path names it now.
        cd "$PWD" 2>/dev/null || true
    fi
    ip link set lo up || fail "cannot bring up lo in the test namespace"
    # The ports the system gives sockets that ask for none stay clear of every fixed port of the
    # system and the tests, all below 61000: the system's TCP 50003, 50007, 50010 to 50012, 50020
    # and 50021 and UDP 10000, 10002 and 22022; the tests' TCP 1, 50020 to 50024, 50030, 50110,
    # 50111, 50200, 50201 and 50210 and UDP 9, 10002, 10003, 50131 to 50133, 50202 and 50203.
    # Within the usual range (32768 to 60999, which holds most of them), a client that retries a
    # port where nothing listens yet can be given that very port and end connected to itself,
    # holding the port that its server is about to take.
    echo "61000 65535" >/proc/sys/net/ipv4/ip_local_port_range 2>/dev/null \
        || fail "cannot set the ephemeral ports of the test namespace to 61000-65535"
    range=$(tr '\t' ' ' </proc/sys/net/ipv4/ip_local_port_range)
    [ "$range" = "61000 65535" ] || fail "the ephemeral ports of the test namespace are $range, not 61000 65535"
    ip link add eth0 type veth peer name peer0 || fail "cannot create the veth pair eth0/peer0"
    ip addr add 192.0.2.1/24 dev eth0 || fail "cannot give eth0 the address 192.0.2.1/24"
    ip link set eth0 up || fail "cannot bring up eth0"
    ip link set peer0 up || fail "cannot bring up peer0"
    ip route add 224.0.0.0/4 dev eth0 || fail "cannot add the multicast route on eth0"
    if [ -n "$name" ]; then
        ip addr add 192.0.2.7/32 dev peer0 || fail "cannot give peer0 the address 192.0.2.7"
        # What 192.0.2.7 sends comes in on eth0 as from another host; without this the kernel
        # drops it for its source, an address of this machine.
        echo 1 >/proc/sys/net/ipv4/conf/eth0/accept_local || fail "cannot let eth0 take 192.0.2.7's datagrams"
        hosts=$(mktemp) || fail "cannot make a private hosts file"
        printf '127.0.0.1\tlocalhost\n192.0.2.1\t%s\n' "$name" >"$hosts"
        mount --bind "$hosts" /etc/hosts || fail "cannot mount a private /etc/hosts"
        rm -f "$hosts"
        hostname "$name" || fail "cannot set the host name $name"
    fi
    exec "$@"
fi

usage="usage: run-in-netns.sh [--hostname NAME] [--private-tmp] PROGRAM [ARGUMENT...]"
name=
if [ "${1:-}" = "--hostname" ]; then
    [ $# -ge 2 ] || fail "$usage"
    name=$2
    shift 2
fi
private_tmp=
if [ "${1:-}" = "--private-tmp" ]; then
    private_tmp=yes
    shift
fi

[ $# -ge 1 ] || fail "$usage"
command -v unshare >/dev/null 2>&1 || fail "unshare is missing (Debian package util-linux)"
command -v ip >/dev/null 2>&1 || fail "ip is missing (Debian package iproute2)"
if ! unshare --net true 2>/dev/null; then
    fail "cannot create a private network namespace for $1: the test network needs root (or CAP_SYS_ADMIN) and unshare --net"
fi
if [ -n "$name" ]; then
    unshare --net --uts --mount true 2>/dev/null || fail "cannot create private UTS and mount namespaces for $1"
    exec unshare --net --uts --mount -- sh "$0" --inside "$name" "$private_tmp" "$@"
fi
if [ -n "$private_tmp" ]; then
    unshare --net --mount true 2>/dev/null || fail "cannot create a private mount namespace for $1"
    exec unshare --net --mount -- sh "$0" --inside "" "$private_tmp" "$@"
fi
exec unshare --net -- sh "$0" --inside "" "" "$@"
