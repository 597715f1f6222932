#!/usr/bin/env bash
# Starts a program with a set of disc folders mounted read-only, each at its own mount point, in
# a private mount namespace: the program sees them in its mount table as if the discs were in
# their drives, and the mounts vanish when it ends. Nothing outside the namespace changes.
#
#   run_on_discs.sh DISC_SET_FOLDER MOUNT_FOLDER PROGRAM [ARGUMENTS...]
#
# Every "disc*" folder of DISC_SET_FOLDER is mounted, in name order, on MOUNT_FOLDER/disc*.
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: $0 DISC_SET_FOLDER MOUNT_FOLDER PROGRAM [ARGUMENTS...]" >&2
  exit 2
fi
discs=$(cd "$1" && pwd)
mnt=$2
shift 2
mkdir -p "$mnt"
mnt=$(cd "$mnt" && pwd)
for d in "$discs"/disc*; do
  mkdir -p "$mnt/$(basename "$d")"
done
# As root a mount namespace alone will do; anyone else needs a user namespace to mount in.
ns=(unshare --mount --propagation private)
[ "$(id -u)" -ne 0 ] && ns=(unshare --map-root-user --mount --propagation private)
exec "${ns[@]}" bash -c '
  set -e
  discs=$1 mnt=$2
  shift 2
  for d in "$discs"/disc*; do
    m="$mnt/$(basename "$d")"
    mount --bind "$d" "$m"
    mount -o remount,bind,ro "$m"
  done
  exec "$@"' run_on_discs "$discs" "$mnt" "$@"
