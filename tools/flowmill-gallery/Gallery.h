// The gallery's registry: each controls file registers one function that renders its control's
// states, with one line at namespace scope:
//   static const bool kRegistered = gallery::registerControl("myedit", renderMyEdit);
#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace gallery {

// Renders one control's pictures; given to each registered function. GUI thread.
class Shooter {
public:
    virtual ~Shooter() = default;
    // A fresh, shown, active top-level window of width x height pixels on the button face, for
    // the next picture; the previous stage is deleted.
    virtual QWidget& stage(int width, int height) = 0;
    // Gives `w` (on the current stage) the keyboard focus.
    virtual void focus(QWidget& w) = 0;
    // Saves the current stage as OUTDIR/<control>-<state>.png.
    virtual void shot(const QString& state) = 0;
};

using RenderFn = std::function<void(Shooter&)>;

// Adds `render` under `control` (lower case, no spaces); returns true so it can initialise a
// static. Called before main() runs.
bool registerControl(const char* control, RenderFn render);

// Renders every registered control into `outDir`, in name order; returns the number of pictures
// written, or -1 when one could not be written. With `checkCaptions`, every picture of a page or
// dialog of the traffic program is also walked for cut captions, each reported on stderr; then
// `cutCount` gets their number.
int renderAll(const QString& outDir, bool checkCaptions = false, int* cutCount = nullptr);

}  // namespace gallery
