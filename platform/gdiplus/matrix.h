#pragma once
// The drawing facade that stands in for GDI+: a thin layer over QPainter that
// keeps the GDI+ rules the program's drawings were made with. Points are row
// vectors, so a transform that applies first comes first in a product.
//
// Matrix: a 2 × 3 affine transform (m11 m12 m21 m22 dx dy). Every operation
// takes an order: Prepend (the default, as in GDI+) makes the new transform
// apply before the existing one, Append after it.

#include <QPointF>
#include <QTransform>

#include <array>

namespace gdip {

enum class MatrixOrder { Prepend = 0, Append = 1 };

class Matrix {
public:
    Matrix() = default;
    Matrix(double m11, double m12, double m21, double m22, double dx, double dy)
        : t_(m11, m12, m21, m22, dx, dy) {}
    explicit Matrix(const QTransform &t) : t_(t) {}

    void Reset() { t_.reset(); }
    bool IsIdentity() const { return t_.isIdentity(); }
    bool IsInvertible() const { return t_.isInvertible(); }

    void SetElements(double m11, double m12, double m21, double m22, double dx, double dy) {
        t_.setMatrix(m11, m12, 0, m21, m22, 0, dx, dy, 1);
    }
    // m11, m12, m21, m22, dx, dy.
    std::array<double, 6> GetElements() const {
        return {t_.m11(), t_.m12(), t_.m21(), t_.m22(), t_.dx(), t_.dy()};
    }
    double OffsetX() const { return t_.dx(); }
    double OffsetY() const { return t_.dy(); }

    void Multiply(const Matrix &other, MatrixOrder order = MatrixOrder::Prepend);
    void Translate(double dx, double dy, MatrixOrder order = MatrixOrder::Prepend);
    void Scale(double sx, double sy, MatrixOrder order = MatrixOrder::Prepend);
    // Degrees, clockwise on a y-down surface.
    void Rotate(double angle, MatrixOrder order = MatrixOrder::Prepend);
    void RotateAt(double angle, QPointF center, MatrixOrder order = MatrixOrder::Prepend);
    // x' = x + shearX·y, y' = shearY·x + y.
    void Shear(double shearX, double shearY, MatrixOrder order = MatrixOrder::Prepend);
    // False (and unchanged) when the matrix is singular.
    bool Invert();

    QPointF Map(QPointF p) const { return t_.map(p); }
    void TransformPoints(QPointF *points, int count) const;
    // Directions: the translation is left out.
    void TransformVectors(QPointF *points, int count) const;

    const QTransform &ToQTransform() const { return t_; }
    bool operator==(const Matrix &other) const { return t_ == other.t_; }

private:
    void Combine(const QTransform &t, MatrixOrder order) {
        t_ = order == MatrixOrder::Prepend ? t * t_ : t_ * t;
    }

    QTransform t_;
};

} // namespace gdip
