// Column-major 4×4 matrices for the renderer, in the game's left-handed frame (x right, y up,
// z forward). Clip space is OpenGL's: a left-handed projection maps view-space +z into the screen.
#pragma once

#include <cmath>

#include "platform/math.h"

namespace stilts::render {

struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // m[col * 4 + row]

  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }

  Mat4 operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
      for (int rr = 0; rr < 4; ++rr) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(rr, k) * o.at(k, c);
        r.at(rr, c) = s;
      }
    return r;
  }
  Vec3 TransformPoint(Vec3 p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
  }
  /// Projective transform with the divide by w.
  Vec3 Project(Vec3 p) const {
    float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
    Vec3 v = TransformPoint(p);
    return w != 0 ? v / w : v;
  }

  /// Translation · rotation · scale.
  static Mat4 TRS(Vec3 t, Quat q, Vec3 s) {
    Mat4 r;
    float x = q.x, y = q.y, z = q.z, w = q.w;
    float c[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
                     {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
                     {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)}};
    float sc[3] = {s.x, s.y, s.z};
    for (int col = 0; col < 3; ++col)
      for (int row = 0; row < 3; ++row) r.at(row, col) = c[col][row] * sc[col];
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
  }

  /// World-to-view for an eye at `eye` whose right, up and forward axes are given (orthonormal).
  static Mat4 View(Vec3 eye, Vec3 right, Vec3 up, Vec3 forward) {
    Mat4 r;
    Vec3 axes[3] = {right, up, forward};
    for (int row = 0; row < 3; ++row) {
      r.at(row, 0) = axes[row].x;
      r.at(row, 1) = axes[row].y;
      r.at(row, 2) = axes[row].z;
      r.at(row, 3) = -Dot(axes[row], eye);
    }
    return r;
  }

  /// Perspective looking along +z, depth to OpenGL's -1..1.
  static Mat4 Perspective(float fovYDegrees, float aspect, float n, float f) {
    Mat4 r;
    float t = 1.0f / std::tan(fovYDegrees * kDeg2Rad * 0.5f);
    r.at(0, 0) = t / aspect;
    r.at(1, 1) = t;
    r.at(2, 2) = (f + n) / (f - n);
    r.at(2, 3) = -2 * f * n / (f - n);
    r.at(3, 2) = 1;
    r.at(3, 3) = 0;
    return r;
  }

  /// Orthographic box looking along +z, depth to OpenGL's -1..1.
  static Mat4 Ortho(float l, float r_, float b, float t, float n, float f) {
    Mat4 r;
    r.at(0, 0) = 2 / (r_ - l);
    r.at(1, 1) = 2 / (t - b);
    r.at(2, 2) = 2 / (f - n);
    r.at(0, 3) = -(r_ + l) / (r_ - l);
    r.at(1, 3) = -(t + b) / (t - b);
    r.at(2, 3) = -(f + n) / (f - n);
    return r;
  }
};

/// Inverse transpose of the upper 3×3 (normals under non-uniform scale), column-major 3×3.
inline void NormalMatrix(const Mat4& m, float out[9]) {
  float a = m.at(0, 0), b = m.at(0, 1), c = m.at(0, 2);
  float d = m.at(1, 0), e = m.at(1, 1), f = m.at(1, 2);
  float g = m.at(2, 0), h = m.at(2, 1), i = m.at(2, 2);
  float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  float det = a * A + b * B + c * C;
  float inv = std::fabs(det) > 1e-20f ? 1.0f / det : 0.0f;
  // Inverse transpose = cofactor matrix / det; stored column-major.
  float cof[3][3] = {{A, B, C},
                     {-(b * i - c * h), a * i - c * g, -(a * h - b * g)},
                     {b * f - c * e, -(a * f - c * d), a * e - b * d}};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) out[col * 3 + row] = cof[row][col] * inv;
}

}  // namespace stilts::render
