// One photo on a dark neutral background, fitted or zoomed: the drawing
// surface of the loupe and of each compare pane. A click (or double-click)
// toggles 100 % at the pointer, the wheel zooms around the pointer and a
// drag pans; every change is reported so compare panes can follow.
#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
#include <optional>
#include <vector>

#include "domain/photo.h"
#include "viewer/loupe_geometry.h"
#include "viewer/preview_cache.h"

namespace velmora::desktop {

inline constexpr const char* CANVAS_BACKGROUND = "#1c1d20";

// What is drawn over the photo. H: the histogram in the top right corner;
// J: clipped highlights red and shadows blue; B: a box round each face,
// labelled with what its eyes and its sharpness say; D: the outline of the
// photo's sharpest region (none for a photo whose focus was not measured).
struct Overlays {
    bool histogram = false;
    bool clipping = false;
    bool faces = false;
    bool focus = false;
    bool operator==(const Overlays&) const = default;
};

class PhotoCanvas : public QWidget {
    Q_OBJECT
public:
    explicit PhotoCanvas(QWidget* parent = nullptr);

    // The photo's full size (zoom 1 is one of its pixels per screen pixel)
    // and whatever of it is decoded so far; the sharper picture is drawn.
    void set_photo(QSize full_size, const QImage& screen, const QImage& full);
    // A text in place of the photo (still decoding, or failed); zooming
    // already follows the photo's size.
    void set_message(QSize full_size, const QString& text);
    // What the preview cache holds for the photo: the picture, why it
    // failed, or that it is still loading (no preview yet).
    void show_preview(QSize full_size, const Preview* preview);

    const Zoom& zoom() const { return zoom_; }
    void set_zoom(const Zoom& zoom);
    // Z: 100 % at the view's centre, or back to fit.
    void toggle_actual_size();
    void set_overlays(const Overlays& overlays);
    const Overlays& overlays() const { return overlays_; }
    // What the row says of its photo's faces and focus, for the overlays.
    void set_marks(const Photo& row);
    QSize photo_size() const { return full_size_; }
    // From now on a sign in the corner says the full resolution is on its
    // way while the screen-sized picture stands in, enlarged. Only where it
    // is always decoded: compare does not decode every pane's.
    void add_loading_sign();
    // The screen-sized picture is drawn enlarged: the zoom wants more pixels
    // than it has and the full resolution is not in yet.
    bool waits_for_full() const;

Q_SIGNALS:
    // By the user (click, wheel, drag, Z).
    void zoom_changed(const velmora::desktop::Zoom& zoom);
    // Anything that changes what is drawn: the zoom, the view's size, the
    // photo or its pictures.
    void drawing_changed();
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void change_zoom(const Zoom& zoom);
    // Repaints and tells what changed; the loading sign follows.
    void changed();
    // The screen-sized picture has fewer pixels than the zoom draws.
    bool screen_enlarged() const;
    // Where Z zooms: the pointer when it is over the photo, else the centre.
    QPointF zoom_point() const;

    QSize full_size_;
    QImage screen_, full_;
    std::shared_ptr<const Tones> screen_tones_, full_tones_;
    Overlays overlays_;
    std::vector<Face> faces_;
    double photo_sharpness_ = 0;
    std::optional<Focus> focus_;
    QString message_;
    Zoom zoom_;
    QPointF press_at_, last_at_;
    bool pressed_ = false, dragged_ = false;
    QLabel* loading_sign_ = nullptr;  // none unless asked for
};

}  // namespace velmora::desktop
