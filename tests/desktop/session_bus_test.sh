#!/bin/sh
# session_bus_test.sh GAME WORKDIR: a window opened with no session bus in the environment must
# not start one. libdbus would look for dbus-launch in PATH (after its own folder); the stand-in
# found there leaves a mark when anything runs it.
game=$1
work=$2
rm -rf "$work"
mkdir -p "$work/bin"
cat > "$work/bin/dbus-launch" <<STUB
#!/bin/sh
echo "\$@" > "$work/launched"
exit 1
STUB
chmod +x "$work/bin/dbus-launch"
env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR PATH="$work/bin:$PATH" \
  "$game" --scene home --frames 2 --data-dir "$work/data" --fresh || exit 1
if [ -e "$work/launched" ]; then
  echo "session_bus_test: the game ran dbus-launch $(cat "$work/launched")" >&2
  exit 1
fi
exit 0
