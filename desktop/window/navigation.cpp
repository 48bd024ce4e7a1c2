// Views: the navigation, the counts strip, the title and the listing.
#include <QLabel>
#include <QLineEdit>

#include "input/catalogue_events.h"
#include "library/views.h"
#include "look/engine_words.h"
#include "look/qt_text.h"
#include "window/desktop_app.h"
#include "window/listing_filters.h"
#include "window/view_buttons.h"

namespace velmora::desktop {

void DesktopApp::set_view(const QString& key) { enter_view(key, false); }

// `written` tells that the catalogue has just been changed, as after a scan. The announcement then
// takes the place of the two direct loads.
void DesktopApp::enter_view(const QString& key, bool written) {
    view_ = key;
    save_settings();
    nav_->set_current(key);
    counts_->set_current(key);
    if (written) {
        catalogue_->announce();
    } else {
        // The counts go first, because load_content() ends in show_empty_state(), which reads them
        // to choose its message.
        load_stats();
        load_content();
    }
    grid_container_->scrollToTop();
    grid_container_->setFocus();  // the culling keys work at once
}

void DesktopApp::load_stats() { counts_->reload(); }

void DesktopApp::load_content() {
    // Everything below reads rows_, so the query comes first. A view key that views::view_of()
    // does not know gets the general title.
    rows_ = ListedRows(views::query_ids(utf8(view_), utf8(search_var_->text()), filters_->arrangement()));
    const views::View* shown = views::view_of(utf8(view_));
    title_label_->setText(shown ? view_word(*shown) : tr("筛选结果"));
    if (view_ == QLatin1String("duplicate"))
        set_status(tr("%n 张重复去重结果；每个重复/相似组只保留最佳。已勾选 %1 张。", nullptr,
                      static_cast<int>(rows_.size()))
                       .arg(checked_ids_.size()));
    else
        set_status(images_ticked_text());
    render_grid();
    reviewed_label_->setText(
        rows_.empty() ? QString()
                      : tr("已审 %1 / %2").arg(views::reviewed_count(rows_.ids())).arg(rows_.size()));
    show_empty_state();
}

// The first reason that applies wins: no photos at all, then the search, then the filters, then an
// empty view. A search that finds nothing is thus named even when filters are set too.
void DesktopApp::show_empty_state() {
    const QString search = search_var_->text().trimmed();
    const QStringList narrowing = filters_->narrowing();
    QString text;
    Qt::TextFormat format = Qt::PlainText;
    if (!rows_.empty())
        text.clear();
    else if (counts_->count_of(QStringLiteral("all")) == 0)
        text =
            tr("还没有筛选结果。\n在左侧选择原图文件夹后点击“开始筛选”，"
               "也可以先载入 Tamsel 演示数据看看。");
    else if (!search.isEmpty())
        text = tr("没有文件名或文件夹包含“%1”的图片。").arg(search);
    else if (!narrowing.isEmpty() && counts_->count_of(view_) > 0) {
        // The photos are there, a filter hides them: say which, and offer the way back.
        format = Qt::RichText;
        // The only rich text here, for the sake of its link, so the filter names are escaped. The
        // other messages stay plain, and a search for "<b>" is shown as typed.
        text = tr("这个分类的 %n 张图片都被筛选条件“%1”隐藏了。<br><a href=\"clear\">清除筛选条件</a>",
                  nullptr, static_cast<int>(counts_->count_of(view_)))
                   .arg(narrowing.join(tr("、")).toHtmlEscaped());
    } else
        text = tr("这个分类里还没有图片。");
    empty_label_->setTextFormat(format);
    empty_label_->setText(text);
    empty_label_->setVisible(!text.isEmpty());
    // The label shares its cell with the grid and has to lie above it for the link to be clicked.
    empty_label_->raise();
}

}  // namespace velmora::desktop
