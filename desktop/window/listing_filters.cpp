/*
 * Builds the row of combo boxes that order and narrow a listing, and turns their state into a
 * views::Arrangement. Each box is entered in choices_ with its settings key and whether it
 * narrows; saving, restoring, clearing and naming the active filters all walk that list. Items
 * carry keys or numbers as data, so neither settings nor queries depend on the translated words. A
 * change by the user is saved first and then announced through changed(). restore() announces
 * nothing, so its caller has to see to the listing.
 */
#include "window/listing_filters.h"

#include <QComboBox>
#include <QHBoxLayout>

#include "input/settings_store.h"
#include "look/fonts.h"
#include "look/label_look.h"
#include "look/qt_text.h"

namespace velmora::desktop {

namespace {

// Pairs words and keys by position, so both have to be in the same order, with at least as many
// keys as words.
template <typename Keys>
void add_items(QComboBox* box, std::initializer_list<QString> words, const Keys& keys) {
    std::size_t i = 0;
    for (const QString& word : words) box->addItem(word, qs(std::string(keys[i++])));
}

// Data that `from_key` does not recognise, or a box without a current item, gives the fallback.
template <typename Enum>
Enum chosen(const QComboBox* box, std::optional<Enum> (*from_key)(std::string_view), Enum fallback) {
    return from_key(utf8(box->currentData().toString())).value_or(fallback);
}

}  // namespace

ListingFilters::ListingFilters(QWidget* parent) : QWidget(parent) {
    setObjectName("listing_filters");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    sort_ = add("sort_var", "sort", false);
    add_items(sort_, {tr("排序：质量"), tr("排序：拍摄时间"), tr("排序：文件名")}, views::ORDER_KEYS);
    min_stars_ = add("min_stars_var", "min_stars", true);
    min_stars_->addItem(tr("全部星级"), 0);
    // The number itself is the item's data: "3 or more" carries 3, and 0 lets everything through.
    for (int stars = 1; stars <= 4; ++stars) min_stars_->addItem(tr("%n 星以上", nullptr, stars), stars);
    min_stars_->addItem(tr("5 星"), 5);
    // Photos by what their faces say.
    faces_ = add("face_filter_var", "face_filter", true);
    add_items(faces_, {tr("人脸不限"), tr("闭眼或脸部失焦"), tr("闭眼"), tr("脸部失焦")}, FACE_FILTER_KEYS);
    // Photos by their focus at 100 %.
    focus_ = add("focus_filter_var", "focus_filter", true);
    add_items(focus_, {tr("对焦不限"), tr("跑焦")}, FOCUS_FILTER_KEYS);
    // Photos by their colour label ("any" is no key of a label).
    labels_ = add("label_filter_var", "label_filter", true);
    labels_->addItem(tr("颜色不限"), QStringLiteral("any"));
    for (const std::string_view key : LABEL_KEYS)
        labels_->addItem(label_word(*label_from_key(key)), qs(std::string(key)));

    for (const Choice& choice : choices_) {
        row->addWidget(choice.box);
        // Connected only once the boxes are filled: the first item added to an empty box already
        // changes its index and would overwrite the saved choices.
        connect(choice.box, &QComboBox::currentIndexChanged, this, &ListingFilters::chosen_anew);
    }
}

QComboBox* ListingFilters::add(const char* name, const char* setting, bool narrows) {
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->setFont(ui_font(12));
    box->setFocusPolicy(Qt::NoFocus);
    choices_.push_back({box, setting, narrows});
    return box;
}

views::Arrangement ListingFilters::arrangement() const {
    return {.order = chosen(sort_, views::order_from_key, views::Order::Quality),
            .min_stars = min_stars_->currentData().toInt(),
            .faces = chosen(faces_, face_filter_from_key, FaceFilter::Any),
            .focus = chosen(focus_, focus_filter_from_key, FocusFilter::Any),
            .label = label_from_key(utf8(labels_->currentData().toString()))};
}

// Index 0 counts as "no filter", so a narrowing box has to list its neutral item first.
// clear_narrowing() relies on the same order.
QStringList ListingFilters::narrowing() const {
    QStringList words;
    for (const Choice& choice : choices_)
        if (choice.narrows && choice.box->currentIndex() > 0) words << choice.box->currentText();
    return words;
}

void ListingFilters::chosen_anew() {
    QSettings settings = settings_store();
    save(settings);
    Q_EMIT changed();
}

void ListingFilters::clear_narrowing() {
    // One listing for the whole change, not one per choice.
    for (const Choice& choice : choices_) {
        const QSignalBlocker quiet(choice.box);
        if (choice.narrows) choice.box->setCurrentIndex(0);
    }
    chosen_anew();
}

void ListingFilters::save(QSettings& settings) const {
    for (const Choice& choice : choices_) settings.setValue(choice.setting, choice.box->currentData());
}

void ListingFilters::restore(const QSettings& settings) {
    for (const Choice& choice : choices_) {
        const QSignalBlocker quiet(choice.box);
        // A saved value that matches no item leaves the box as it is.
        if (const int index = choice.box->findData(settings.value(choice.setting)); index >= 0)
            choice.box->setCurrentIndex(index);
    }
}

}  // namespace velmora::desktop
