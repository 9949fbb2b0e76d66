// The tray icon as a desktop's tray host sees it: the fake host on the session
// bus reads the item and its menu and clicks it like a person would. Run under
// xvfb-run and dbus-run-session.

#include "platform/gtk/gtk_tray.hpp"
#include "platform/gtk/tray_popup.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>

#include "captured_log.hpp"
#include "shell/tray_image.hpp"
#include "support/testing.hpp"
#include "support/tray_host_client.hpp"

namespace tamsel::platform::gtk {
namespace {

using nlohmann::json;
using testing::pump_until;
using testing::TrayHostClient;

std::vector<uint8_t> decoded(const json& base64)
{
    gsize size = 0;
    guchar* bytes = g_base64_decode(base64.get<std::string>().c_str(), &size);
    std::vector<uint8_t> out(bytes, bytes + size);
    g_free(bytes);
    return out;
}

class GtkTrayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }

    TrayOptions options()
    {
        TrayOptions out;
        out.id = "main";
        // Two pixels whose four channels all differ, to see the byte order.
        out.icon = Image{2, 1, {0x11, 0x22, 0x33, 0x44, 0xaa, 0xbb, 0xcc, 0xff}};
        out.icon_is_template = true;
        out.tooltip = "Tamsel";
        out.menu = {{"open", "Open Tamsel"}, {}, {"quit", "Quit Tamsel"}};
        out.menu_on_left_click = false;
        out.on_menu = [this](const std::string& id) { chosen.push_back(id); };
        out.on_click = [this](const TrayClick& click) { clicks.push_back(click); };
        return out;
    }

    // Host first, then the item: the usual order on a desktop.
    void start_with_host()
    {
        host = std::make_unique<TrayHostClient>();
        ASSERT_OK(tray->create(options()));
        ASSERT_EQ(host->ask({{"cmd", "wait_item"}})["ok"], true);
    }

    json property(const std::string& name)
    {
        auto answer = host->ask({{"cmd", "properties"}});
        EXPECT_EQ(answer["ok"], true) << answer.dump();
        return answer["properties"][name];
    }

    std::vector<std::string> chosen;
    std::vector<TrayClick> clicks;
    std::unique_ptr<TrayHostClient> host;
    std::unique_ptr<TrayDesktop> desktop = make_gtk_tray_desktop();
    std::unique_ptr<StatusNotifierTray> tray = [this] {
        auto made = make_status_notifier_tray();
        made->use_desktop(*desktop);
        return made;
    }();
};

TEST_F(GtkTrayTest, HostReadsTheItemsProperties)
{
    start_with_host();
    EXPECT_TRUE(tray->shown_by_host());
    EXPECT_TRUE(tray->exists("main"));
    EXPECT_FALSE(tray->exists("other"));

    auto answer = host->ask({{"cmd", "properties"}});
    ASSERT_EQ(answer["ok"], true) << answer.dump();
    const json& p = answer["properties"];
    EXPECT_EQ(p["Title"], "Tamsel");
    EXPECT_EQ(p["ToolTip"]["title"], "Tamsel");
    EXPECT_EQ(p["ItemIsMenu"], false);
    EXPECT_EQ(p["Status"], "Active");
    EXPECT_EQ(p["Category"], "ApplicationStatus");
    EXPECT_EQ(p["Menu"], "/MenuBar");
    EXPECT_EQ(p["XAyatanaLabel"], "");

    ASSERT_EQ(p["IconPixmap"].size(), 1u);
    EXPECT_EQ(p["IconPixmap"][0]["width"], 2);
    EXPECT_EQ(p["IconPixmap"][0]["height"], 1);
    // Alpha first, then red, green, blue: the bus's ARGB in network byte order.
    EXPECT_EQ(decoded(p["IconPixmap"][0]["argb"]),
              (std::vector<uint8_t>{0x44, 0x11, 0x22, 0x33, 0xff, 0xaa, 0xbb, 0xcc}));
}

// The items a watcher on the bus lists, asked without running this thread's main
// context (the call waits in a context of its own).
std::vector<std::string> registered_items()
{
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
        "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    g_object_unref(bus);
    std::vector<std::string> out;
    if (!reply) return out;
    GVariant* items = nullptr;
    g_variant_get(reply, "(v)", &items);
    GVariantIter iter;
    g_variant_iter_init(&iter, items);
    const gchar* item = nullptr;
    while (g_variant_iter_next(&iter, "&s", &item)) out.emplace_back(item);
    g_variant_unref(items);
    g_variant_unref(reply);
    return out;
}

TEST_F(GtkTrayTest, AHostThatRunsIsToldOfTheItemAtCreationAndOnlyOnce)
{
    // The program makes its windows right after the tray, before its main loop
    // runs: the host must hear of the icon without waiting for that.
    host = std::make_unique<TrayHostClient>();
    ASSERT_OK(tray->create(options()));
    EXPECT_TRUE(tray->shown_by_host());
    const auto deadline = std::chrono::steady_clock::now() + testing::WAIT_DEADLINE;
    std::vector<std::string> items;
    while ((items = registered_items()).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(items.size(), 1u) << "the host was not told while the main loop did not run";

    // Once the main loop runs, the watch on the host's name reports the same
    // host: it is not told a second time. The pump ends after the watch's own
    // look-up was answered (answers come in order), and the host had any second
    // registration before answering the look that follows it on the same bus.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    bool answered = false;
    g_dbus_connection_call(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetNameOwner", g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer done) {
            if (GVariant* reply =
                    g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr))
                g_variant_unref(reply);
            *static_cast<bool*>(done) = true;
        },
        &answered);
    g_object_unref(bus);
    ASSERT_TRUE(pump_until([&] { return answered; }));
    EXPECT_EQ(registered_items().size(), 1u);
    auto answer = host->ask({{"cmd", "wait_item"}});
    ASSERT_EQ(answer["ok"], true) << answer.dump();
    EXPECT_EQ(answer["registrations"], 1) << answer.dump();
}

// Keeps GIO's worker threads busy while it lives, as a loaded machine does: the
// work a library hands them (a bus look-up, say) is answered late.
class BusyWorkerThreads {
public:
    explicit BusyWorkerThreads(int count) : count_(count)
    {
        for (int i = 0; i < count; ++i) {
            GTask* task = g_task_new(nullptr, nullptr, nullptr, nullptr);
            g_task_set_task_data(task, this, nullptr);
            g_task_run_in_thread(
                task, +[](GTask* task, gpointer, gpointer self, GCancellable*) {
                    static_cast<BusyWorkerThreads*>(self)->hold();
                    g_task_return_boolean(task, TRUE);
                });
            g_object_unref(task);
        }
    }
    ~BusyWorkerThreads()
    {
        std::unique_lock lock(mutex_);
        released_ = true;
        changed_.notify_all();
        // Threads that have not started yet start once the ones before return.
        changed_.wait(lock, [this] { return ended_ == count_; });
    }
    BusyWorkerThreads(const BusyWorkerThreads&) = delete;
    BusyWorkerThreads& operator=(const BusyWorkerThreads&) = delete;

private:
    void hold()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return released_; });
        ++ended_;
        changed_.notify_all();
    }

    const int count_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    int ended_ = 0;
};

// The interfaces an object of this process serves on the session bus, as
// another client sees them (answered by GDBus's own thread).
std::string introspected(GDBusConnection* bus, const std::string& path)
{
    GVariant* reply = g_dbus_connection_call_sync(
        bus, g_dbus_connection_get_unique_name(bus), path.c_str(),
        "org.freedesktop.DBus.Introspectable", "Introspect", nullptr, G_VARIANT_TYPE("(s)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (!reply) return {};
    const gchar* xml = nullptr;
    g_variant_get(reply, "(&s)", &xml);
    std::string out = xml;
    g_variant_unref(reply);
    return out;
}

TEST_F(GtkTrayTest, TheItemNamesItsMenuOnlyOnceTheMenuIsOnTheBus)
{
    // A host hears of the item at once, reads where its menu is and then the
    // menu there. The menu server has GIO's worker threads look the bus up
    // before it puts the menu on it; here they are busy and answer late.
    BusyWorkerThreads busy(16);
    ASSERT_OK(tray->create(options()));
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    struct Read {
        GDBusConnection* bus;
        std::optional<std::string> path;
        std::string menu;
    } read{bus, {}, {}};
    g_dbus_connection_call(
        bus, g_dbus_connection_get_unique_name(bus), "/StatusNotifierItem",
        "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto* read = static_cast<Read*>(data);
            GVariant* reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
            if (!reply) {
                read->path = "";
                return;
            }
            GVariant* value = nullptr;
            g_variant_get(reply, "(v)", &value);
            read->path = g_variant_get_string(value, nullptr);
            // Looked at as the answer arrives, as a host's next call would.
            read->menu = introspected(read->bus, *read->path);
            g_variant_unref(value);
            g_variant_unref(reply);
        },
        &read);
    ASSERT_TRUE(pump_until([&] { return read.path.has_value(); }));
    g_object_unref(bus);
    EXPECT_EQ(*read.path, "/MenuBar");
    EXPECT_NE(read.menu.find("com.canonical.dbusmenu"), std::string::npos) << read.menu;
}

TEST_F(GtkTrayTest, MenuShowsItsEntriesAndChoosingOneReachesTheHandler)
{
    start_with_host();
    auto menu = host->ask({{"cmd", "menu"}});
    ASSERT_EQ(menu["ok"], true) << menu.dump();
    ASSERT_EQ(menu["items"].size(), 3u);
    EXPECT_EQ(menu["items"][0]["label"], "Open Tamsel");
    EXPECT_EQ(menu["items"][1]["type"], "separator");
    EXPECT_EQ(menu["items"][2]["label"], "Quit Tamsel");

    for (const char* label : {"Quit Tamsel", "Open Tamsel"}) {
        auto click = host->ask({{"cmd", "click"}, {"label", label}});
        ASSERT_EQ(click["ok"], true) << click.dump();
    }
    EXPECT_TRUE(pump_until([&] { return chosen.size() == 2; }));
    EXPECT_EQ(chosen, (std::vector<std::string>{"quit", "open"}));
    EXPECT_TRUE(clicks.empty());
}

TEST_F(GtkTrayTest, ActivateIsALeftClickAtTheHostsPointOrElseThePointers)
{
    start_with_host();
    struct Case {
        int x;
        int y;
        std::pair<int, int> pointer;
        std::optional<Rect> expected;
    };
    const Case cases[] = {
        {1210, 12, {40, 400}, Rect{1210, 12, 0, 0}},
        // A host that knows no point for the click: the click was at the pointer,
        // wherever the tray holding it is.
        {0, 0, {1100, 795}, Rect{1100, 795, 0, 0}},
        {0, 0, {3, 321}, Rect{3, 321, 0, 0}},
        {0, 790, {1100, 795}, Rect{0, 790, 0, 0}},
    };
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    ASSERT_NE(pointer, nullptr);
    for (const Case& c : cases) {
        gdk_device_warp(pointer, gdk_display_get_default_screen(display), c.pointer.first,
                        c.pointer.second);
        clicks.clear();
        auto answer = host->ask({{"cmd", "activate"}, {"x", c.x}, {"y", c.y}});
        ASSERT_EQ(answer["ok"], true) << answer.dump();
        ASSERT_TRUE(pump_until([&] { return !clicks.empty(); })) << c.x << "," << c.y;
        ASSERT_EQ(clicks.size(), 1u);
        EXPECT_EQ(clicks[0].button, MouseButton::Left);
        EXPECT_EQ(clicks[0].state, ButtonState::Up);
        EXPECT_EQ(clicks[0].icon_rect, c.expected) << c.x << "," << c.y;
    }
    EXPECT_TRUE(chosen.empty());
}

TEST_F(GtkTrayTest, RectIsTheLastPointTheHostGave)
{
    start_with_host();
    // Before any click the desktop has not said where the icon is.
    EXPECT_FALSE(tray->rect().has_value());

    for (auto [x, y] : {std::pair{900, 790}, std::pair{0, 0}}) {
        clicks.clear();
        ASSERT_EQ(host->ask({{"cmd", "activate"}, {"x", x}, {"y", y}})["ok"], true);
        ASSERT_TRUE(pump_until([&] { return !clicks.empty(); }));
    }
    // A click without a point leaves the last one known; any thread may ask.
    Result<Rect> from_thread = fail("test", "not asked");
    std::thread asker([&] { from_thread = tray->rect(); });
    asker.join();
    ASSERT_OK(from_thread);
    EXPECT_EQ(*from_thread, (Rect{900, 790, 0, 0}));
}

TEST_F(GtkTrayTest, TitleIsTheLabelBesideTheIconWithItsSignal)
{
    start_with_host();
    // The engine sets a countdown from its own thread while the host reads the
    // label on the main loop.
    std::vector<std::string> titles;
    for (int s = 59; s >= 0; --s)
        titles.push_back("▶ 00:" + std::string(s < 10 ? "0" : "") + std::to_string(s));
    std::atomic<bool> set_all = false;
    std::thread engine([&] {
        for (const std::string& title : titles) {
            EXPECT_OK(tray->set_title(title));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        set_all = true;
        g_main_context_wakeup(nullptr);
    });
    while (!set_all) property("XAyatanaLabel");
    engine.join();

    // Every title came as a signal, in order, with itself as the guide.
    std::vector<std::string> signalled;
    pump_until([&] {
        auto seen = host->ask({{"cmd", "signals"}});
        for (const json& signal : seen["signals"]) {
            if (signal["name"] != "XAyatanaNewLabel") continue;
            EXPECT_EQ(signal["args"][0], signal["args"][1]);
            signalled.push_back(signal["args"][0]);
        }
        return signalled.size() >= titles.size();
    });
    EXPECT_EQ(signalled, titles);
    EXPECT_EQ(property("XAyatanaLabel"), "▶ 00:00");
    // Hosts that draw no label show the tooltip on hover, titled with the countdown.
    EXPECT_EQ(property("ToolTip")["title"], "Tamsel ▶ 00:00");

    // The empty title takes the label away, and the tooltip is the name again.
    host->ask({{"cmd", "signals"}});
    ASSERT_OK(tray->set_title(""));
    auto signal = host->ask({{"cmd", "wait_signal"}, {"name", "XAyatanaNewLabel"}});
    ASSERT_EQ(signal["ok"], true) << signal.dump();
    EXPECT_EQ(signal["signal"]["args"], json::array({"", ""}));
    EXPECT_EQ(host->ask({{"cmd", "wait_signal"}, {"name", "NewToolTip"}})["ok"], true);
    EXPECT_EQ(property("XAyatanaLabel"), "");
    EXPECT_EQ(property("ToolTip")["title"], "Tamsel");
}

TEST_F(GtkTrayTest, HostsThatRecolourIconsGetTheSymbolicIconByName)
{
    start_with_host();
    const std::string name = property("IconName");
    const std::string themes = property("IconThemePath");
    EXPECT_EQ(name, "com.tamsel.desktop-symbolic");
    // The host looks the name up under the theme path as in any icon theme.
    const auto file = std::filesystem::path(themes) / "hicolor/scalable/apps" / (name + ".svg");
    std::ifstream in(file);
    ASSERT_TRUE(in.good()) << file;
    std::stringstream svg;
    svg << in.rdbuf();
    EXPECT_EQ(svg.str(), *shell::tray_icon_svg());
    // The pixmap stays for hosts that do not look names up.
    EXPECT_EQ(property("IconPixmap").size(), 1u);
}

TEST_F(GtkTrayTest, FlashStepsBlankTheIconForEveryHost)
{
    start_with_host();
    auto icon = shell::tray_icon_image();
    ASSERT_OK(icon);
    ASSERT_OK(tray->set_icon(*icon));
    host->ask({{"cmd", "signals"}});  // forget the normal icon's signals

    // The flash's steps as the shell takes them: blank, normal, blank, normal.
    for (int step = 0; step < 4; ++step) {
        const bool blank = step % 2 == 0;
        ASSERT_OK(tray->set_attention(blank));
        if (!blank) {
            ASSERT_OK(tray->set_icon(*icon));
            ASSERT_OK(tray->set_icon_as_template(true));
        }
        // The icon changes, then the status: waiting for a signal forgets those before it.
        EXPECT_EQ(host->ask({{"cmd", "wait_signal"}, {"name", "NewIcon"}})["ok"], true) << step;
        auto signal = host->ask({{"cmd", "wait_signal"}, {"name", "NewStatus"}});
        ASSERT_EQ(signal["ok"], true) << signal.dump();
        EXPECT_EQ(signal["signal"]["args"][0], blank ? "NeedsAttention" : "Active") << step;
        EXPECT_EQ(property("Status"), blank ? "NeedsAttention" : "Active") << step;
        // Hosts that draw the named icon whatever the status would not flash:
        // the off step takes the name away and the pixmap is blank, in the
        // icon's place.
        EXPECT_EQ(property("IconName"), blank ? "" : "com.tamsel.desktop-symbolic") << step;
        const json pixmap = property("IconPixmap")[0];
        const auto argb = decoded(pixmap["argb"]);
        const bool all_clear =
            std::all_of(argb.begin(), argb.end(), [](uint8_t b) { return b == 0; });
        EXPECT_EQ(pixmap["width"], 44) << step;
        EXPECT_EQ(all_clear, blank) << step;
    }
    // The same status twice is no change and sends no second signal.
    ASSERT_OK(tray->set_attention(false));
    auto none = host->ask({{"cmd", "wait_signal"}, {"name", "NewStatus"}, {"timeout_ms", 300}});
    EXPECT_EQ(none["ok"], false);
}

TEST_F(GtkTrayTest, WithoutAHostItWarnsAndRegistersWhenOneComes)
{
    testing::start_log_capture();
    ASSERT_OK(tray->create(options()));
    EXPECT_FALSE(tray->shown_by_host());
    const auto log = testing::captured_log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("[WARN] no tray host")) << log[0];

    host = std::make_unique<TrayHostClient>();
    auto item = host->ask({{"cmd", "wait_item"}});
    ASSERT_EQ(item["ok"], true) << item.dump();
    EXPECT_EQ(property("Title"), "Tamsel");
}

TEST_F(GtkTrayTest, AHostThatComesOrGoesIsToldEachTime)
{
    ASSERT_OK(tray->create(options()));
    std::vector<bool> changes;
    tray->on_host_change([&](bool shown) {
        // The answer is the new one by the time the handler runs.
        EXPECT_EQ(tray->shown_by_host(), shown);
        changes.push_back(shown);
    });
    ASSERT_FALSE(tray->shown_by_host());

    // Late, then gone (a panel restarting), then back: each is seen once.
    std::vector<bool> expected;
    for (int round = 0; round < 2; ++round) {
        host = std::make_unique<TrayHostClient>();
        ASSERT_EQ(host->ask({{"cmd", "wait_item"}})["ok"], true);
        expected.push_back(true);
        ASSERT_TRUE(pump_until([&] { return changes.size() == expected.size(); })) << round;
        EXPECT_TRUE(tray->shown_by_host());
        host.reset();
        expected.push_back(false);
        ASSERT_TRUE(pump_until([&] { return changes.size() == expected.size(); })) << round;
        EXPECT_FALSE(tray->shown_by_host());
    }
    EXPECT_EQ(changes, expected);
}

TEST_F(GtkTrayTest, ContextMenuPopsUpTheSameEntries)
{
    start_with_host();
    ASSERT_EQ(host->ask({{"cmd", "context_menu"}, {"x", 1210}, {"y", 12}})["ok"], true);
    GtkWidget* menu = nullptr;
    ASSERT_TRUE(pump_until([&] {
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w; w = w->next) {
            GtkWidget* child = gtk_bin_get_child(GTK_BIN(w->data));
            if (child && GTK_IS_MENU(child) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
                menu = child;
        }
        g_list_free(windows);
        return menu != nullptr;
    }));
    std::vector<std::string> labels;
    GList* entries = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* e = entries; e; e = e->next)
        labels.push_back(GTK_IS_SEPARATOR_MENU_ITEM(e->data)
                             ? "-"
                             : gtk_menu_item_get_label(GTK_MENU_ITEM(e->data)));
    GtkWidget* open = GTK_WIDGET(entries->data);
    g_list_free(entries);
    EXPECT_EQ(labels, (std::vector<std::string>{"Open Tamsel", "-", "Quit Tamsel"}));

    gtk_menu_item_activate(GTK_MENU_ITEM(open));
    EXPECT_EQ(chosen, std::vector<std::string>{"open"});
}

// The program puts its icon on the bus before it makes its windows, and takes
// it over once they are made.
TEST_F(GtkTrayTest, AnAnnouncedIconIsDrawnAtOnceAndWhatIsDoneWithItWaitsForTheProgram)
{
    host = std::make_unique<TrayHostClient>();
    TrayOptions look = options();
    bool look_handler_ran = false;
    look.on_click = [&](const TrayClick&) { look_handler_ran = true; };
    look.on_menu = [&](const std::string&) { look_handler_ran = true; };
    ASSERT_OK(tray->announce(std::move(look)));
    ASSERT_EQ(host->ask({{"cmd", "wait_item"}})["ok"], true);
    EXPECT_TRUE(tray->shown_by_host());
    // The host reads all it draws.
    EXPECT_EQ(property("Title"), "Tamsel");
    EXPECT_EQ(property("IconPixmap").size(), 1u);
    EXPECT_EQ(property("IconName"), "com.tamsel.desktop-symbolic");
    EXPECT_EQ(host->ask({{"cmd", "menu"}})["items"].size(), 3u);
    // It is not the program's icon yet.
    EXPECT_FALSE(tray->exists("main"));
    EXPECT_FALSE(tray->set_title("1:00").has_value());

    ASSERT_EQ(host->ask({{"cmd", "activate"}, {"x", 1210}, {"y", 12}})["ok"], true);
    ASSERT_EQ(host->ask({{"cmd", "click"}, {"label", "Quit Tamsel"}})["ok"], true);
    // The host's next call is answered after the choice above was taken.
    EXPECT_EQ(property("Status"), "Active");
    EXPECT_FALSE(look_handler_ran);

    ASSERT_OK(tray->create(options()));
    EXPECT_TRUE(tray->exists("main"));
    // Handed over when the main loop runs next, not within create(): the
    // program's setup that called it has more to make first.
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(chosen.empty());
    ASSERT_TRUE(pump_until([&] { return clicks.size() == 1 && chosen.size() == 1; }));
    EXPECT_EQ(clicks[0].icon_rect, (Rect{1210, 12, 0, 0}));
    EXPECT_EQ(chosen, std::vector<std::string>{"quit"});
    // Each once, and the host was told of the item once.
    pump_until([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(clicks.size(), 1u);
    EXPECT_EQ(chosen.size(), 1u);
    EXPECT_EQ(host->ask({{"cmd", "wait_item"}})["registrations"], 1);
    EXPECT_FALSE(look_handler_ran);
}

TEST_F(GtkTrayTest, TheProgramsOptionsReplaceTheAnnouncedLookAndTheHostHearsWhatChanged)
{
    host = std::make_unique<TrayHostClient>();
    TrayOptions look = options();
    look.tooltip = "Starting";
    look.menu = {{"open", "Open Tamsel"}};
    ASSERT_OK(tray->announce(std::move(look)));
    ASSERT_EQ(host->ask({{"cmd", "wait_item"}})["ok"], true);
    EXPECT_EQ(property("Title"), "Starting");
    host->ask({{"cmd", "signals"}});  // forget any so far

    ASSERT_OK(tray->create(options()));
    EXPECT_EQ(property("Title"), "Tamsel");
    EXPECT_EQ(property("ToolTip")["title"], "Tamsel");
    auto menu = host->ask({{"cmd", "menu"}});
    ASSERT_EQ(menu["items"].size(), 3u) << menu.dump();
    EXPECT_EQ(menu["items"][2]["label"], "Quit Tamsel");
    // The signals came before the answers above; the icon itself is the same.
    const json signals = host->ask({{"cmd", "signals"}});
    std::vector<std::string> names;
    for (const json& signal : signals["signals"]) names.push_back(signal["name"]);
    SCOPED_TRACE(signals.dump());
    EXPECT_NE(std::find(names.begin(), names.end(), "NewTitle"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "NewToolTip"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "NewIcon"), names.end());
}

TEST_F(GtkTrayTest, OnlyOneIconAndNothingBeforeIt)
{
    EXPECT_FALSE(tray->set_title("1:00").has_value());
    EXPECT_FALSE(tray->set_icon(Image{1, 1, std::vector<uint8_t>(4, 0)}).has_value());
    EXPECT_FALSE(tray->set_attention(true).has_value());
    EXPECT_FALSE(tray->rect().has_value());
    EXPECT_FALSE(tray->exists("main"));
    start_with_host();
    EXPECT_FALSE(tray->create(options()).has_value());
    EXPECT_FALSE(tray->set_icon(Image{2, 2, std::vector<uint8_t>(3, 0)}).has_value());
}

}  // namespace
}  // namespace tamsel::platform::gtk
