// Views: the navigation, the counts strip, the title and the listing.
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "input/catalogue_events.h"
#include "library/views.h"
#include "look/controls.h"
#include "look/fonts.h"
#include "look/qt_text.h"
#include "window/desktop_app.h"

namespace velmora::desktop {

namespace {

// Takes the buttons out now; they are destroyed once the event that may
// have come from one of them is over. Their names go to their successors
// at once.
void discard(std::vector<QPushButton*>& buttons) {
    for (QPushButton* b : buttons) {
        b->hide();
        b->setObjectName(QString());
        b->deleteLater();
    }
    buttons.clear();
}

// The button of view `key` in the navigation or the counts strip (`role`),
// named after both ("nav_all", "count_all").
QPushButton* view_button(const QString& key, const QString& text, const QFont& font, int height,
                         const char* role, bool current) {
    QPushButton* b = make_button(text, font, height, role);
    b->setObjectName(QString::fromLatin1(role) + QLatin1Char('_') + key);
    b->setProperty("current", current);
    return b;
}

// The width navigation buttons keep: the stock button width, since the
// navigation column does not stretch.
constexpr int NAV_BUTTON_WIDTH = 140;

}  // namespace

void DesktopApp::set_view(const QString& key) { enter_view(key, false); }

void DesktopApp::enter_view(const QString& key, bool written) {
    view_ = key;
    render_nav();
    if (written) {
        catalogue_->announce();
    } else {
        load_stats();
        load_content();
    }
    grid_container_->scrollToTop();
    grid_container_->setFocus();  // the culling keys work at once
}

void DesktopApp::render_nav() {
    discard(nav_buttons_);
    auto* grid = static_cast<QGridLayout*>(nav_frame_->layout());
    int row = 0;
    for (const auto& [key_utf8, label] : views::VIEWS) {
        const QString key = qs(key_utf8);
        QPushButton* b = view_button(key, qs(label), ui_font(13), 36, "nav", key == view_);
        b->setFixedWidth(NAV_BUTTON_WIDTH);
        connect(b, &QPushButton::clicked, this, [this, key] { act([&] { set_view(key); }); });
        grid->addWidget(b, row++, 0, Qt::AlignLeft);
        nav_buttons_.push_back(b);
    }
}

void DesktopApp::load_stats() {
    // Read first: a failing read leaves the previous strip on screen.
    const views::ViewCounts counts = views::load_counts();
    catalogue_size_ = counts.of("all");
    discard(stat_buttons_);
    auto* grid = static_cast<QGridLayout*>(stats_frame_->layout());
    for (int n = 0; n < static_cast<int>(views::VIEWS.size()); ++n) {
        const auto& [key_utf8, label] = views::VIEWS[static_cast<std::size_t>(n)];
        const QString key = qs(key_utf8);
        const QString text =
            qs(label) + QLatin1Char('\n') + QString::number(counts.values[static_cast<std::size_t>(n)]);
        QPushButton* b = view_button(key, text, ui_font(13, "bold"), 66, "count", key == view_);
        connect(b, &QPushButton::clicked, this, [this, key] { act([&] { set_view(key); }); });
        grid->addWidget(b, 0, n);
        grid->setColumnStretch(n, 1);
        stat_buttons_.push_back(b);
    }
}

ListedRows DesktopApp::query_rows() const {
    const views::Arrangement arrangement{
        views::order_from_key(utf8(sort_var_->currentData().toString())).value_or(views::Order::Quality),
        min_stars_var_->currentData().toInt(),
        face_filter_from_key(utf8(face_filter_var_->currentData().toString())).value_or(FaceFilter::Any),
        focus_filter_from_key(utf8(focus_filter_var_->currentData().toString())).value_or(FocusFilter::Any)};
    return ListedRows(views::query_ids(utf8(view_), utf8(search_var_->text()), arrangement));
}

void DesktopApp::load_content() {
    rows_ = query_rows();
    const views::View* shown = views::view_of(utf8(view_));
    title_label_->setText(shown ? qs(shown->word) : QStringLiteral("筛选结果"));
    if (view_ == QLatin1String("duplicate"))
        set_status(QStringLiteral("%1 张重复去重结果；每个重复/相似组只保留最佳。已勾选 %2 张。")
                       .arg(rows_.size())
                       .arg(checked_ids_.size()));
    else
        set_status(images_ticked_text());
    render_grid();
    show_empty_state();
}

void DesktopApp::show_empty_state() {
    const QString search = search_var_->text().trimmed();
    QString text;
    if (!rows_.empty())
        text.clear();
    else if (catalogue_size_ == 0)
        text = QStringLiteral(
            "还没有筛选结果。\n在左侧选择原图文件夹后点击“开始筛选”，"
            "也可以先载入 Tamsel 演示数据看看。");
    else if (!search.isEmpty())
        text = QStringLiteral("没有文件名包含“%1”的图片。").arg(search);
    else
        text = QStringLiteral("这个分类里还没有图片。");
    empty_label_->setText(text);
    empty_label_->setVisible(!text.isEmpty());
    empty_label_->raise();
}

}  // namespace velmora::desktop
