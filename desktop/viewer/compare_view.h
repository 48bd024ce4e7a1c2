// Compare: the members of one duplicate group side by side in a grid that
// fits them, up to MAX_COMPARE_PANES at a time (←/→ reach the rest, and a
// line says which are shown), each with its facts; the scan's keeper is
// marked. Zoom and pan are shared by all panes, so 100 % on one is 100 % at
// the same spot on all. The culling keys act on the focused pane.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QWidget>
#include <vector>

#include "domain/photo.h"
#include "viewer/photo_canvas.h"
#include "viewer/photo_info.h"
#include "viewer/preview_cache.h"
#include "viewer/surface.h"

class QAction;
class QGridLayout;
class QToolButton;

namespace velmora::desktop {

// A burst of eight frames is shown whole; beyond that each pane, with its
// facts above the photo, would leave too little of the photo to judge.
inline constexpr int MAX_COMPARE_PANES = 8;

// How many columns show `count` panes largest in `area`: each pane holds a
// photo of `aspect` (width / height) under `facts_height` pixels of facts.
int compare_columns(int count, QSize area, double aspect, int facts_height);

class CompareView : public QWidget, public Surface {
    Q_OBJECT
public:
    // `keep_action` is the "keep this one" command each pane's button shows.
    CompareView(PreviewCache* cache, QAction* keep_action, QWidget* parent = nullptr);

    // The group's members, the scan's keeper and the member to focus.
    void show_group(std::vector<Photo> members, qint64 keeper_id, qint64 focus_id);
    // The group read again from the catalogue (after a change), focus kept;
    // nothing while compare is not in front.
    void reload();
    // Moves the focus by `step` members; the panes follow it.
    void move_focus(int step);
    // Z: 100 % at the centre of the focused pane (and so of all), or fit.
    void toggle_zoom();
    // H, J, B and D on every pane (PhotoCanvas::set_overlays).
    void set_overlays(const Overlays& overlays);

    qint64 focused_id() const;

    qint64 photo_id() const override { return focused_id(); }
    // Z: 100 % or fit; ←/→: the focus; C: already here.
    bool handle(Intent command) override;
    std::optional<Follow> follow() const override { return std::nullopt; }
    std::vector<qint64> group_ids() const override;
    int pane_count() const { return static_cast<int>(panes_.size()); }
    int first_shown() const { return first_; }
    int columns() const { return columns_; }
    const Zoom& zoom() const { return zoom_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Pane {
        QFrame* frame;
        PhotoInfo* info;
        QLabel* keeper;
        PhotoCanvas* canvas;
        QToolButton* keep;
    };
    Pane make_pane(int index);
    void render();
    // Puts the panes in as many columns as fit them best.
    void arrange();
    void redraw(int pane);
    void share_zoom(const Zoom& zoom);

    PreviewCache* cache_;
    QAction* keep_action_;
    QLabel* position_;  // which members are shown, when not all are
    QGridLayout* grid_;
    int columns_ = 0;
    std::vector<Pane> panes_;
    std::vector<Photo> members_;
    qint64 keeper_id_ = 0;
    int focus_ = 0;
    int first_ = 0;
    Zoom zoom_;
    Overlays overlays_;
};

}  // namespace velmora::desktop
