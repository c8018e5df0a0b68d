/*
 * Builds each elementary transform as a QTransform and passes it to Combine, which puts it before
 * or after the stored transform according to the order. Points and vectors are mapped through the
 * stored transform.
 */
#include "platform/gdiplus/matrix.h"

namespace gdip {

void Matrix::Multiply(const Matrix &other, MatrixOrder order) { Combine(other.t_, order); }

void Matrix::Translate(double dx, double dy, MatrixOrder order) {
    Combine(QTransform::fromTranslate(dx, dy), order);
}

void Matrix::Scale(double sx, double sy, MatrixOrder order) {
    Combine(QTransform::fromScale(sx, sy), order);
}

void Matrix::Rotate(double angle, MatrixOrder order) { Combine(QTransform().rotate(angle), order); }

void Matrix::RotateAt(double angle, QPointF center, MatrixOrder order) {
    // The shift to the origin comes first, then the rotation, then the shift back. For example, 90
    // degrees about (10,10) takes (20,10) to (10,20).
    const QTransform r = QTransform::fromTranslate(-center.x(), -center.y()) *
                         QTransform().rotate(angle) *
                         QTransform::fromTranslate(center.x(), center.y());
    Combine(r, order);
}

void Matrix::Shear(double shearX, double shearY, MatrixOrder order) {
    Combine(QTransform(1, shearY, shearX, 1, 0, 0), order);
}

bool Matrix::Invert() {
    bool ok = false;
    const QTransform inv = t_.inverted(&ok);
    // On failure t_ keeps its old value.
    if (ok)
        t_ = inv;
    return ok;
}

void Matrix::TransformPoints(QPointF *points, int count) const {
    for (int i = 0; i < count; ++i)
        points[i] = t_.map(points[i]);
}

void Matrix::TransformVectors(QPointF *points, int count) const {
    for (int i = 0; i < count; ++i) {
        const QPointF p = points[i];
        // Only the linear part is applied, so (1,0) under a translation alone stays (1,0).
        points[i] = QPointF(p.x() * t_.m11() + p.y() * t_.m21(), p.x() * t_.m12() + p.y() * t_.m22());
    }
}

} // namespace gdip
