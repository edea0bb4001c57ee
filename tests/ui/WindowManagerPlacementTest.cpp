// Where the three windows stand under a real window manager (openbox on Xvfb, started by
// run-under-openbox.sh): frames centred on the screen from the moment they appear, outer
// sizes as the layout has them.
#include <QGuiApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "ShellTestSupport.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

namespace {

constexpr int kSettleTimeoutMs = 5000;

// The frame's rectangle that centres `outer` on the primary screen.
QRect Centred(QSize outer)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return QRect(xkt::ui::CentredTopLeft(screen, outer), outer);
}

// Whether `window`'s frame is known (announced by the window manager or drawn).
bool Framed(const QWidget& window)
{
    return window.windowHandle() && !window.windowHandle()->frameMargins().isNull();
}

// Watches the screen over an X connection of its own: where the window manager's frames stand
// while they are on the screen. A window put right only after it was framed elsewhere shows
// there, however quickly it was corrected.
class FrameWatcher {
public:
    FrameWatcher() : connection_(xcb_connect(nullptr, nullptr))
    {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &events);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    ~FrameWatcher() { xcb_disconnect(connection_); }
    FrameWatcher(const FrameWatcher&) = delete;
    FrameWatcher& operator=(const FrameWatcher&) = delete;

    // The frame around the client window `client` while it is framed: its ancestor at the top.
    xcb_window_t FrameOf(WId client)
    {
        auto window = xcb_window_t(client);
        for (;;) {
            std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
                xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr), &std::free);
            if (!tree || tree->parent == root_ || tree->parent == XCB_WINDOW_NONE)
                return window;
            window = tree->parent;
        }
    }

    // Every place (without repeats) where `frame` stood while mapped, so far.
    QList<QPoint> PlacesOf(xcb_window_t frame)
    {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            events_.emplace_back(event, &std::free);
        }
        QList<QPoint> places;
        QPoint place;
        bool mapped = false;
        auto stand = [&] {
            if (mapped && (places.isEmpty() || places.last() != place))
                places.append(place);
        };
        for (const auto& event : events_) {
            switch (event->response_type & 0x7f) {
            case XCB_CREATE_NOTIFY: {
                const auto* created = reinterpret_cast<const xcb_create_notify_event_t*>(event.get());
                if (created->window == frame)
                    place = QPoint(created->x, created->y);
                break;
            }
            case XCB_CONFIGURE_NOTIFY: {
                const auto* configured = reinterpret_cast<const xcb_configure_notify_event_t*>(event.get());
                if (configured->window == frame) {
                    place = QPoint(configured->x, configured->y);
                    stand();
                }
                break;
            }
            case XCB_MAP_NOTIFY:
                if (reinterpret_cast<const xcb_map_notify_event_t*>(event.get())->window == frame) {
                    mapped = true;
                    stand();
                }
                break;
            case XCB_UNMAP_NOTIFY:
                if (reinterpret_cast<const xcb_unmap_notify_event_t*>(event.get())->window == frame)
                    mapped = false;
                break;
            default:
                break;
            }
        }
        return places;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    std::vector<std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>> events_;
};

}  // namespace

class WindowManagerPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void mainWindowIsCentredWithItsOuterSize();
    void settingsDialogIsCentredByItsFrame();
    void progressWindowIsCentredByItsFrame();
};

void WindowManagerPlacementTest::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X display with a window manager (run-under-openbox.sh)");
}

void WindowManagerPlacementTest::mainWindowIsCentredWithItsOuterSize()
{
    FrameWatcher screen;
    TForm1 form1;
    form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form1));
    QTRY_VERIFY_WITH_TIMEOUT(Framed(form1), kSettleTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(form1.frameGeometry(), Centred(QSize(437, 271)), kSettleTimeoutMs);
    QCOMPARE(screen.PlacesOf(screen.FrameOf(form1.winId())), QList<QPoint>{Centred(QSize(437, 271)).topLeft()});
    // The frame is the window manager's, not the one guessed before it was known.
    QVERIFY(form1.windowHandle()->frameMargins().top() > 0);
    QCOMPARE(form1.size(), QSize(437, 271).shrunkBy(form1.windowHandle()->frameMargins()));
}

void WindowManagerPlacementTest::settingsDialogIsCentredByItsFrame()
{
    TForm1 form1;
    form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form1));
    FrameWatcher screen;
    TForm2 form2(&form1);
    QRect frame, expected;
    QList<QPoint> places;
    QTimer::singleShot(0, &form2, [&] {
        const auto close = qScopeGuard([&] { form2.BitBtn1->click(); });  // also when a check fails
        QVERIFY(QTest::qWaitForWindowExposed(&form2));
        QTRY_VERIFY_WITH_TIMEOUT(Framed(form2), kSettleTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(form2.frameGeometry(), Centred(form2.frameGeometry().size()), kSettleTimeoutMs);
        frame = form2.frameGeometry();
        expected = Centred(QSize(528, 294).grownBy(form2.windowHandle()->frameMargins()));
        places = screen.PlacesOf(screen.FrameOf(form2.winId()));
    });
    form2.exec();
    QCOMPARE(form2.size(), QSize(528, 294));
    QCOMPARE(frame, expected);
    QCOMPARE(places, QList<QPoint>{expected.topLeft()});
}

void WindowManagerPlacementTest::progressWindowIsCentredByItsFrame()
{
    TForm1 form1;
    form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form1));
    FrameWatcher screen;
    TForm3 form3(&form1);
    form3.Show();
    QTRY_VERIFY_WITH_TIMEOUT(Framed(form3), kSettleTimeoutMs);
    const QMargins margins = form3.windowHandle()->frameMargins();
    const QRect centred = Centred(QSize(292, 35).grownBy(margins));
    QTRY_COMPARE_WITH_TIMEOUT(form3.frameGeometry(), centred, kSettleTimeoutMs);
    QCOMPARE(form3.size(), QSize(292, 35));
    QCOMPARE(screen.PlacesOf(screen.FrameOf(form3.winId())), QList<QPoint>{centred.topLeft()});
    form3.Close();
}

XKT_SHELL_TEST_MAIN(WindowManagerPlacementTest)
#include "WindowManagerPlacementTest.moc"
