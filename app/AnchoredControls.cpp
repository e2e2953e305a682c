/*
 * Place puts a control at its design rectangle and stores that rectangle; Apply works out every
 * stored control anew from it for a given client size. Since Apply never starts from the current
 * geometry, repeated calls do not add up.
 */
#include "AnchoredControls.h"

#include <QWidget>

namespace {

// One axis: a control held at both edges grows, one held only at the far edge moves.
void Follow(bool nearEdge, bool farEdge, int growth, int& start, int& length) {
    if (nearEdge && farEdge)
        length += growth;
    else if (farEdge)
        start += growth;
}

}  // namespace

void AnchoredControls::Place(QWidget* control, const QRect& designRect, Anchors anchors) {
    FPlacements.push_back({control, designRect, anchors});
    control->setGeometry(designRect);
}

void AnchoredControls::Apply(QSize clientSize) const {
    // With a design 400 wide and a client 500 wide, growX is 100: a control at 10 with width 200
    // becomes 10 and 300 when anchored left and right, 110 and 200 when anchored right only.
    const int growX = clientSize.width() - FDesignSize.width();
    const int growY = clientSize.height() - FDesignSize.height();
    for (const Placement& placement : FPlacements) {
        int left = placement.designRect.left(), width = placement.designRect.width();
        int top = placement.designRect.top(), height = placement.designRect.height();
        Follow(placement.anchors.testFlag(Anchor::Left), placement.anchors.testFlag(Anchor::Right),
               growX, left, width);
        Follow(placement.anchors.testFlag(Anchor::Top), placement.anchors.testFlag(Anchor::Bottom),
               growY, top, height);
        placement.control->setGeometry(left, top, width, height);
    }
}
