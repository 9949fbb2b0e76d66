#!/usr/bin/python3
"""A desktop's tray host on the session bus, for tests.

It owns org.kde.StatusNotifierWatcher, records the item that registers, and
lets a test look at the item and use it like a person would: read its
properties and its menu, click the icon, choose a menu entry, and see the
signals the item sends.

Commands come on standard input, one JSON object a line, with the key "cmd";
each gets one JSON line on standard output, {"ok": true, ...} or
{"ok": false, "error": "..."}, carrying the command's "tag" back when it had
one. The first line written is {"ready": true} once the watcher's name is
owned (or {"ready": false, "error": ...} when it cannot be).

  wait_item {timeout_ms}          -> service, path of the registered item, and
                                     registrations: how many times an item
                                     registered so far
  properties                      -> properties: every property of the item;
                                     a pixmap is a list of {width, height,
                                     argb (base64, network byte order)}
  menu                            -> items: [{id, label, type, enabled, visible}]
                                     of the menu's top level
  click {label}                   -> sends the entry's "clicked" event
  activate {x, y}                 -> calls Activate; answers after the item did
  secondary_activate {x, y}
  context_menu {x, y}
  signals                         -> signals: [{name, args}] since the last
                                     look, and forgets them
  wait_signal {name, timeout_ms}  -> signal: the first such signal not yet
                                     seen; it and those before it are forgotten
  wait_item_gone {timeout_ms}     -> the item's bus name has no owner
  quit

Run it with Debian's own /usr/bin/python3 (python3-gi).
"""

import base64
import json
import os
import sys

import gi

gi.require_version("Gio", "2.0")
gi.require_version("GLib", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
DEFAULT_ITEM_PATH = "/StatusNotifierItem"
# Generous, for a loaded machine; below the tests' own deadline (60 s), so that a
# wait that runs out is answered with what was missing.
CALL_TIMEOUT_MS = 45000

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""


def plain(value):
    """A GLib.Variant's unpacked value as JSON can carry it."""
    if isinstance(value, (bytes, bytearray)):
        return base64.b64encode(bytes(value)).decode("ascii")
    if isinstance(value, dict):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    return value


def pixmaps(variant):
    out = []
    for i in range(variant.n_children()):
        child = variant.get_child_value(i)
        width = child.get_child_value(0).get_int32()
        height = child.get_child_value(1).get_int32()
        data = bytes(child.get_child_value(2).get_data_as_bytes().get_data() or b"")
        out.append({"width": width, "height": height,
                    "argb": base64.b64encode(data).decode("ascii")})
    return out


def property_value(name, variant):
    if name.endswith("Pixmap"):
        return pixmaps(variant)
    if name == "ToolTip":
        icon_name, icon_pixmaps, title, text = (variant.get_child_value(i) for i in range(4))
        return {"icon_name": icon_name.get_string(), "pixmaps": pixmaps(icon_pixmaps),
                "title": title.get_string(), "text": text.get_string()}
    return plain(variant.unpack())


class Host:
    def __init__(self, loop):
        self.loop = loop
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.item = None  # (service, path)
        self.item_owner = None
        self.registrations = 0
        self.signals = []
        self.subscription = None
        self.waiters = []  # (predicate, answer, timeout source id)
        self.input = b""

    # --- the watcher the item talks to -------------------------------------

    def start(self):
        info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
        self.bus.register_object(WATCHER_PATH, info.interfaces[0], self.on_watcher_call,
                                 self.on_watcher_get, None)
        Gio.bus_own_name_on_connection(self.bus, WATCHER_NAME, Gio.BusNameOwnerFlags.NONE,
                                       self.on_name_acquired, self.on_name_lost)
        GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()),
                          GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP,
                          self.on_input)
        self.bus.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus",
                                  "NameOwnerChanged", "/org/freedesktop/DBus", None,
                                  Gio.DBusSignalFlags.NONE, self.on_owner_changed)

    def on_name_acquired(self, _bus, _name):
        self.write({"ready": True})

    def on_name_lost(self, _bus, _name):
        self.write({"ready": False, "error": "could not own " + WATCHER_NAME})
        self.loop.quit()

    def on_watcher_call(self, _bus, sender, _path, _iface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            (service,) = params.unpack()
            self.registrations += 1
            item = (sender, service) if service.startswith("/") else (service, DEFAULT_ITEM_PATH)
            self.item_owner = sender
            self.watch_item_signals(item[1])

            # The bus daemon applies the match for the item's signals when it
            # gets to it; a call answered after it means the match is in place,
            # so no signal the item sends once it is known here goes unseen.
            def matched(bus, result):
                try:
                    bus.call_finish(result)
                except GLib.Error:
                    pass
                self.item = item
                self.bus.emit_signal(None, WATCHER_PATH, WATCHER_NAME,
                                     "StatusNotifierItemRegistered",
                                     GLib.Variant("(s)", (item[0] + item[1],)))
                invocation.return_value(None)
                self.wake()

            self.bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "GetId", None, None, Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None,
                          matched)
        elif method == "RegisterStatusNotifierHost":
            invocation.return_value(None)
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def on_watcher_get(self, _bus, _sender, _path, _iface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", [self.item[0] + self.item[1]] if self.item else [])
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if name == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return None

    def watch_item_signals(self, item_path):
        if self.subscription is not None:
            self.bus.signal_unsubscribe(self.subscription)
        self.signals = []
        self.subscription = self.bus.signal_subscribe(
            self.item_owner, ITEM_INTERFACE, None, item_path, None,
            Gio.DBusSignalFlags.NONE, self.on_item_signal)

    def on_item_signal(self, _bus, _sender, _path, _iface, name, params):
        self.signals.append({"name": name, "args": plain(params.unpack())})
        self.wake()

    def on_owner_changed(self, _bus, _sender, _path, _iface, _name, params):
        name, _old, new = params.unpack()
        if self.item_owner and name == self.item_owner and not new:
            self.item_owner = None
            self.wake()

    # --- the test's commands ----------------------------------------------

    def on_input(self, channel, condition):
        chunk = b""
        if condition & GLib.IOCondition.IN:
            chunk = os.read(sys.stdin.fileno(), 65536)
        if not chunk:
            self.loop.quit()
            return False
        self.input += chunk
        while b"\n" in self.input:
            line, self.input = self.input.split(b"\n", 1)
            if line.strip():
                self.command(line)
        return True

    def command(self, line):
        tag = None
        try:
            request = json.loads(line)
            tag = request.get("tag")
            handler = getattr(self, "cmd_" + request["cmd"], None)
            if handler is None:
                raise ValueError("unknown command " + request["cmd"])
            handler(request, lambda answer: self.answer(tag, answer))
        except Exception as e:  # every failure goes back to the test as text
            self.answer(tag, {"ok": False, "error": str(e)})

    def answer(self, tag, answer):
        if tag is not None:
            answer["tag"] = tag
        self.write(answer)

    def write(self, value):
        sys.stdout.write(json.dumps(value) + "\n")
        sys.stdout.flush()

    def wait_for(self, predicate, request, reply, what):
        """Answers as soon as predicate() gives an answer, or fails after the timeout."""
        found = predicate()
        if found is not None:
            reply(found)
            return
        entry = [predicate, reply, None]

        def expire():
            self.waiters.remove(entry)
            reply({"ok": False, "error": "timed out waiting for " + what})
            return False

        entry[2] = GLib.timeout_add(int(request.get("timeout_ms", CALL_TIMEOUT_MS)), expire)
        self.waiters.append(entry)

    def wake(self):
        for entry in list(self.waiters):
            found = entry[0]()
            if found is not None:
                self.waiters.remove(entry)
                GLib.source_remove(entry[2])
                entry[1](found)

    def need_item(self):
        if not self.item:
            raise RuntimeError("no item registered")
        return self.item

    def call(self, iface, method, params, signature, reply, convert):
        service, path = self.need_item()

        def done(bus, result):
            try:
                out = convert(bus.call_finish(result))
            except GLib.Error as e:
                reply({"ok": False, "error": e.message})
                return
            if out is not None:  # None: convert went on with a call of its own
                reply(out)

        self.bus.call(service, path, iface, method, params, GLib.VariantType(signature),
                      Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None, done)

    def cmd_wait_item(self, request, reply):
        self.wait_for(lambda: {"ok": True, "service": self.item[0], "path": self.item[1],
                               "registrations": self.registrations}
                      if self.item else None, request, reply, "an item")

    def cmd_wait_item_gone(self, request, reply):
        self.wait_for(lambda: {"ok": True} if self.item and not self.item_owner else None,
                      request, reply, "the item to leave")

    def cmd_properties(self, _request, reply):
        def convert(result):
            (props,) = result.unpack()
            variant = result.get_child_value(0)
            out = {}
            for name in props:
                out[name] = property_value(name, variant.lookup_value(name, None))
            return {"ok": True, "properties": out}

        self.call("org.freedesktop.DBus.Properties", "GetAll", GLib.Variant("(s)", (ITEM_INTERFACE,)),
                  "(a{sv})", reply, convert)

    def menu_path(self, reply, then):
        def got(result):
            return then(result.get_child_value(0).get_variant().get_string())

        self.call("org.freedesktop.DBus.Properties", "Get",
                  GLib.Variant("(ss)", (ITEM_INTERFACE, "Menu")), "(v)", reply, got)

    def layout(self, reply, then):
        service, _ = self.need_item()

        def with_path(menu_path):
            def done(bus, result):
                try:
                    _revision, (_root, _props, children) = bus.call_finish(result).unpack()
                    items = [{"id": child[0], "label": child[1].get("label", ""),
                              "type": child[1].get("type", "standard"),
                              "enabled": child[1].get("enabled", True),
                              "visible": child[1].get("visible", True)} for child in children]
                    then(items, menu_path)
                except GLib.Error as e:
                    reply({"ok": False, "error": e.message})

            self.bus.call(service, menu_path, MENU_INTERFACE, "GetLayout",
                          GLib.Variant("(iias)", (0, -1, [])), GLib.VariantType("(u(ia{sv}av))"),
                          Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None, done)
            return None

        self.menu_path(reply, with_path)

    def cmd_menu(self, _request, reply):
        self.layout(reply, lambda items, _path: reply({"ok": True, "items": items}))

    def cmd_click(self, request, reply):
        service, _ = self.need_item()

        def chosen(items, menu_path):
            match = [i for i in items if i["label"] == request["label"]]
            if not match:
                reply({"ok": False, "error": "no menu entry " + request["label"]})
                return

            def done(bus, result):
                try:
                    bus.call_finish(result)
                    reply({"ok": True})
                except GLib.Error as e:
                    reply({"ok": False, "error": e.message})

            self.bus.call(service, menu_path, MENU_INTERFACE, "Event",
                          GLib.Variant("(isvu)", (match[0]["id"], "clicked",
                                                  GLib.Variant("i", 0), 0)),
                          None, Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None, done)

        self.layout(reply, chosen)

    def click_at(self, method, request, reply):
        self.call(ITEM_INTERFACE, method, GLib.Variant("(ii)", (request["x"], request["y"])),
                  "()", reply, lambda _result: {"ok": True})

    def cmd_activate(self, request, reply):
        self.click_at("Activate", request, reply)

    def cmd_secondary_activate(self, request, reply):
        self.click_at("SecondaryActivate", request, reply)

    def cmd_context_menu(self, request, reply):
        self.click_at("ContextMenu", request, reply)

    def cmd_signals(self, _request, reply):
        seen, self.signals = self.signals, []
        reply({"ok": True, "signals": seen})

    def cmd_wait_signal(self, request, reply):
        def found():
            for i, signal in enumerate(self.signals):
                if signal["name"] == request["name"]:
                    self.signals = self.signals[i + 1:]
                    return {"ok": True, "signal": signal}
            return None

        self.wait_for(found, request, reply, "the signal " + request["name"])

    def cmd_quit(self, _request, reply):
        reply({"ok": True})
        self.loop.quit()


def main():
    loop = GLib.MainLoop()
    host = Host(loop)
    host.start()
    loop.run()


if __name__ == "__main__":
    main()
