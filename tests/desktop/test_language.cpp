// The window's language: VELMORA_LANG over the remembered choice, the
// English texts in every part of the window (Qt's own key names too),
// Chinese again, untouched, once English is replaced, and a choice taken at
// once by a new window unless work runs in the background.
#include <QComboBox>
#include <QScrollArea>
#include <QToolButton>
#include <memory>

#include "grid/card.h"
#include "image_fixtures.h"
#include "look/qt_text.h"
#include "window/translations.h"
#include "window/window_host.h"
#include "window_fixture.h"

using namespace velmora;
using namespace velmora::desktop;
using namespace velmora::desktop::testing;

namespace {

class TestLanguage : public QObject {
    Q_OBJECT

    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    // The texts of one window that stand for its parts: the sidebar, the
    // grid's header and a card (the engine's view and verdict words too),
    // the loupe, the help, and compare.
    static QStringList window_texts() {
        insert_row("a.jpg", "selected", 50, "E1");
        insert_row("b.jpg", "waste", 40, "E1");
        auto app = shown_window();
        if (!app) return {};
        QStringList texts = {widget<QPushButton>(*app, "scan_button")->text(),
                             widget<QPushButton>(*app, "export_checked")->text(),
                             widget<ToggleSwitch>(*app, "recursive_var")->text(),
                             widget<QLineEdit>(*app, "search_var")->placeholderText(),
                             widget<QLabel>(*app, "reviewed_label")->text(),
                             cards(*app)->card(0).tags,
                             widget<QLabel>(*app, "title_label")->text(),
                             widget<QPushButton>(*app, "nav_waste")->text(),
                             cards(*app)->card(0).chip_text};
        press(Qt::Key_Return);
        texts << widget<QLabel>(*app, "loupe_zoom")->text().section(QStringLiteral(" · "), 0, 0);
        press(Qt::Key_Z, Qt::ShiftModifier);
        texts << widget<QLabel>(*app, "loupe_keep_zoom")->text();
        texts << widget<QLabel>(*app, "help_overlay")->text();
        press(Qt::Key_Escape);  // the help
        press(Qt::Key_Escape);  // the loupe
        press(Qt::Key_C);
        texts << widget<QLabel>(*app, "compare_keeper_0")->text()
              << widget<QToolButton>(*app, "compare_keep_0")->text()
              << widget<QLabel>(*app, "compare_0_groups")->text();
        return texts;
    }

    // Restores VELMORA_LANG as the test found it.
    struct EnvLanguage {
        QByteArray saved = qgetenv("VELMORA_LANG");
        bool was_set = qEnvironmentVariableIsSet("VELMORA_LANG");
        ~EnvLanguage() {
            if (was_set)
                qputenv("VELMORA_LANG", saved);
            else
                qunsetenv("VELMORA_LANG");
        }
    };

private Q_SLOTS:
    void init() { start_afresh(); }
    void cleanup() { install_translations(*qApp, Language::chinese); }

    void the_environment_wins_over_the_remembered_choice_data() {
        QTest::addColumn<QString>("env");         // "-": not set
        QTest::addColumn<QString>("remembered");  // "-": nothing remembered
        QTest::addColumn<bool>("english");
        QTest::newRow("nothing: Chinese") << "-"
                                          << "-" << false;
        QTest::newRow("remembered English") << "-"
                                            << "en" << true;
        QTest::newRow("remembered Chinese") << "-"
                                            << "zh" << false;
        QTest::newRow("a remembered word of no language") << "-"
                                                          << "de" << false;
        QTest::newRow("env English over remembered Chinese") << "en"
                                                             << "zh" << true;
        QTest::newRow("env Chinese over remembered English") << "zh"
                                                             << "en" << false;
        QTest::newRow("env of no language: the remembered one") << "fr"
                                                                << "en" << true;
        QTest::newRow("empty env: the remembered one") << ""
                                                       << "en" << true;
    }
    void the_environment_wins_over_the_remembered_choice() {
        QFETCH(QString, env);
        QFETCH(QString, remembered);
        QFETCH(bool, english);
        const EnvLanguage restore;
        if (env == "-")
            qunsetenv("VELMORA_LANG");
        else
            qputenv("VELMORA_LANG", env.toUtf8());
        if (remembered != "-") settings_store().setValue("language", remembered);
        QCOMPARE(chosen_language(), english ? Language::english : Language::chinese);
    }

    // English runs longer than Chinese: the smallest window still holds the
    // sidebar's widest row (two buttons side by side) and the results' rows.
    void the_english_window_fits_its_smallest_size() {
        const EnvLanguage restore;
        qputenv("VELMORA_LANG", "en");
        QVERIFY(install_translations(*qApp, chosen_language()));
        auto app = shown_window();
        QVERIFY(app);
        app->resize(800, 600);
        QCOMPARE(app->size(), QSize(1080, 720));
        auto* scroll = widget<QScrollArea>(*app, "sidebar_scroll");
        QVERIFY2(scroll->widget()->minimumSizeHint().width() <= scroll->viewport()->width(),
                 qPrintable(QString::number(scroll->widget()->minimumSizeHint().width())));
        // The longest view names leave the header's buttons and search whole.
        for (const char* view : {"recommend", "empty"}) {
            app->set_view(view);
            QApplication::processEvents();
            const auto place = [&](const char* name) {
                auto* w = widget<QWidget>(*app, name);
                return QRect(w->mapTo(app.get(), QPoint(0, 0)), w->size());
            };
            QVERIFY2(place("title_label").right() < place("forget_hand").left(), view);
            QVERIFY2(place("auto_advance").right() < place("search_var").left(), view);
            QVERIFY2(place("search_var").right() < app->width(), view);
            QCOMPARE(widget<QLabel>(*app, "title_label")->width(),
                     widget<QLabel>(*app, "title_label")->sizeHint().width());
        }
        // The key help's longer English lines wrap inside the main area.
        press(Qt::Key_F1);
        auto* help = widget<QLabel>(*app, "help_overlay");
        QVERIFY(help->isVisible());
        QVERIFY(widget<QWidget>(*app, "surfaces")->rect().contains(help->geometry()));
        QVERIFY(help->height() >= help->heightForWidth(help->width()));
    }

    static void choose(DesktopApp& app, const QString& key) {
        auto* choice = widget<QComboBox>(app, "language_var");
        choice->setCurrentIndex(choice->findData(key));
        Q_EMIT choice->activated(choice->currentIndex());
    }

    // The choice is remembered at once, and a window in the new language
    // takes the old one's place where the user was: the view, the search,
    // the ticks and the current photo.
    void choosing_a_language_remakes_the_window_in_it() {
        const EnvLanguage restore;
        qunsetenv("VELMORA_LANG");
        insert_row("a.jpg");
        const qint64 ticked = insert_row("b.jpg");
        insert_row("ab.jpg");
        WindowHost host([] { return std::make_unique<DesktopApp>(std::make_unique<FakeDialogs>()); });
        host.open();
        DesktopApp* chinese = host.window();
        QCOMPARE(widget<QComboBox>(*chinese, "language_var")->currentText(), QString("中文"));
        chinese->toggle_checked(ticked);
        QTest::keyClicks(widget<QLineEdit>(*chinese, "search_var"), "b");
        chinese->set_current_row(1);
        const qint64 current = chinese->current_id();

        choose(*chinese, "en");
        QCOMPARE(settings_store().value("language").toString(), QString("en"));
        QTRY_VERIFY(host.window() != chinese);
        DesktopApp& english = *host.window();
        QVERIFY(english.isVisible());
        QCOMPARE(widget<QPushButton>(english, "scan_button")->text(), QString("Start culling"));
        QCOMPARE(widget<QComboBox>(english, "language_var")->currentText(), QString("English"));
        QCOMPARE(widget<QLineEdit>(english, "search_var")->text(), QString("b"));
        QCOMPARE(english.rows().size(), 2u);
        QCOMPARE(english.checked_ids(), QSet<qint64>({ticked}));
        QCOMPARE(english.current_id(), current);
        QCOMPARE(widget<QLabel>(english, "status_label")->text(), QString("2 photos, 1 ticked."));

        choose(english, "zh");
        QTRY_VERIFY(host.window() != &english);
        QCOMPARE(widget<QPushButton>(*host.window(), "scan_button")->text(), QString("开始筛选"));
    }

    // While an export runs, the window stays as it is and the next start
    // takes the language, with a note.
    void while_work_runs_the_next_start_takes_the_language() {
        const EnvLanguage restore;
        qunsetenv("VELMORA_LANG");
        insert_row("a.jpg");
        const test_support::TempDir output("velmora-language-");
        auto latch = std::make_shared<Latch>();
        WindowHost host([latch] {
            return std::make_unique<DesktopApp>(
                std::make_unique<FakeDialogs>(),
                Workers{.copy = [latch](const auto&, const auto&, const auto*) {
                    latch->wait();
                    return exporting::ExportReport{};
                }});
        });
        host.open();
        DesktopApp* app = host.window();
        widget<QLineEdit>(*app, "output_var")->setText(QString::fromStdString(output.path().string()));
        app->export_current_view();
        choose(*app, "en");
        QCOMPARE(settings_store().value("language").toString(), QString("en"));
        QCOMPARE(widget<QLabel>(*app, "status_label")->text(),
                 QString("界面语言已设为English，下次启动 Velmora 时生效。"));
        QCoreApplication::processEvents();
        QCOMPARE(host.window(), app);
        QCOMPARE(widget<QPushButton>(*app, "scan_button")->text(), QString("开始筛选"));
        latch->release();
        QTRY_VERIFY(widget<QFrame>(*app, "export_row")->isHidden());
    }

    // The analysis stores its tags in Chinese; the card shows ours in the
    // window's language and a tag another program wrote as it is.
    void our_tags_follow_the_language_and_others_stay() {
        const QString stored = QStringLiteral("组内最佳,推荐,客户选片");
        QVERIFY(install_translations(*qApp, Language::english));
        QCOMPARE(tag_line(utf8(stored)), QString("Keeper, Recommended, 客户选片"));
        QVERIFY(install_translations(*qApp, Language::chinese));
        QCOMPARE(tag_line(utf8(stored)), stored);
    }

    void an_english_window_then_a_chinese_one() {
        const EnvLanguage restore;
        qputenv("VELMORA_LANG", "en");
        QVERIFY(install_translations(*qApp, chosen_language()));
        const QStringList english = window_texts();
        QCOMPARE(english.mid(0, 11), QStringList({"Start culling", "Export ticked", "Include subfolders",
                                                  "Search file names or folders", "Reviewed 0 / 2", "No tags",
                                                  "All", "Rejects", "Pick", "Fit", "Keep zoom"}));
        // The key names are Qt's own, in English too: Return and Enter are two.
        QVERIFY(english[11].contains(QStringLiteral("Return / Enter / L – Loupe / back to grid")));
        QVERIFY(english[11].contains(QStringLiteral("K – Keep this one")));
        QCOMPARE(english.mid(12), QStringList({"Keeper", "Keep this one", "Duplicate group · 2 photos"}));

        // Chinese replaces English whole: nothing of it stays behind.
        QVERIFY(install_translations(*qApp, Language::chinese));
        start_afresh();
        const QStringList chinese = window_texts();
        QCOMPARE(chinese.mid(0, 11),
                 QStringList({"开始筛选", "导出勾选", "包含子文件夹", "搜索文件名或文件夹", "已审 0 / 2",
                              "无标签", "全部", "废片", "精选", "适合", "保持缩放"}));
        QVERIFY(chinese[11].contains(QStringLiteral("回车 / L\u3000放大查看 / 返回网格")));
        QCOMPARE(chinese.mid(12), QStringList({"组内最佳", "保留这张", "重复组 · 2 张"}));
    }
};

}  // namespace

int main(int argc, char** argv) { return run_window_test<TestLanguage>(argc, argv); }

#include "test_language.moc"
