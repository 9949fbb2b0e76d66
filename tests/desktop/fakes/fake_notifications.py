#!/usr/bin/python3
"""A notification daemon on the session bus for tests.

Owns org.freedesktop.Notifications, answers Notify, GetCapabilities,
GetServerInformation and CloseNotification, and appends every notification it
receives to the file given with --log as one JSON object per line:
  {"app_name", "replaces_id", "app_icon", "summary", "body", "actions",
   "hints" (values of simple types only), "expire_timeout", "id"}
It prints "ready" on standard output once it owns the name.

--inhibited on|off|absent  the value of its Inhibited property, or no such
                           property (the default)
--answer-delay SECONDS     waits that long before answering Notify
"""

import argparse
import json
import sys
import time

from gi.repository import Gio, GLib

INTERFACE = "org.freedesktop.Notifications"

XML_HEAD = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
"""
XML_INHIBITED = '    <property name="Inhibited" type="b" access="read"/>\n'
XML_TAIL = "  </interface>\n</node>\n"


def simple(value):
    return value if isinstance(value, (str, int, float, bool)) else repr(value)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--inhibited", choices=["on", "off", "absent"], default="absent")
    parser.add_argument("--answer-delay", type=float, default=0.0)
    args = parser.parse_args()

    xml = XML_HEAD + (XML_INHIBITED if args.inhibited != "absent" else "") + XML_TAIL
    node = Gio.DBusNodeInfo.new_for_xml(xml)
    loop = GLib.MainLoop()
    counter = [0]

    def on_call(_conn, _sender, _path, _iface, method, params, invocation):
        if method == "Notify":
            if args.answer_delay > 0:
                time.sleep(args.answer_delay)
            (app, replaces, icon, summary, body, actions, hints, timeout) = params.unpack()
            counter[0] += 1
            record = {"app_name": app, "replaces_id": replaces, "app_icon": icon,
                      "summary": summary, "body": body, "actions": actions,
                      "hints": {k: simple(v) for k, v in hints.items()},
                      "expire_timeout": timeout, "id": counter[0]}
            with open(args.log, "a", encoding="utf-8") as out:
                out.write(json.dumps(record) + "\n")
            invocation.return_value(GLib.Variant("(u)", (counter[0],)))
        elif method == "CloseNotification":
            invocation.return_value(None)
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body", "sound"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("fake", "tests", "1", "1.2")))

    def on_get(_conn, _sender, _path, _iface, name):
        if name == "Inhibited":
            return GLib.Variant("b", args.inhibited == "on")
        return None

    def on_bus(conn, _name):
        conn.register_object("/org/freedesktop/Notifications", node.interfaces[0],
                             on_call, on_get, None)

    def on_name(_conn, _name):
        print("ready", flush=True)

    def on_lost(_conn, _name):
        print("could not own " + INTERFACE, file=sys.stderr, flush=True)
        loop.quit()

    Gio.bus_own_name(Gio.BusType.SESSION, INTERFACE, Gio.BusNameOwnerFlags.NONE,
                     on_bus, on_name, on_lost)
    loop.run()
    return 1


if __name__ == "__main__":
    sys.exit(main())
