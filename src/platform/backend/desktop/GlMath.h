#pragma once
// Column-major matrix helpers for the desktop renderer, header-only so the drawing core does not
// depend on the platform math library's implementation. World space is left-handed (+X right,
// +Y up, +Z forward); the view matrix flips Z so a standard OpenGL projection applies after it.
#include <cmath>

#include "platform/math.h"

namespace pt::desktop::glmath {

inline Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 r;
  for (int c = 0; c < 4; ++c) {
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[k * 4 + row] * b.m[c * 4 + k];
      r.m[c * 4 + row] = s;
    }
  }
  return r;
}

inline Quaternion Normalized(const Quaternion& q) {
  const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (len < 1e-8f) return Quaternion::identity();
  return {q.x / len, q.y / len, q.z / len, q.w / len};
}

inline Quaternion AxisAngle(float degrees, const Vector3& axis) {
  const float len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
  if (len < 1e-8f) return Quaternion::identity();
  const float half = degrees * 0.5f * 3.14159265358979f / 180.0f;
  const float s = std::sin(half) / len;
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

inline Quaternion Compose(const Quaternion& a, const Quaternion& b) {  // a applied after b
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The three basis columns of a rotation: where +X, +Y and +Z end up.
inline void RotationAxes(const Quaternion& q_in, Vector3& right, Vector3& up, Vector3& forward) {
  const Quaternion q = Normalized(q_in);
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  right = {1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy)};
  up = {2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx)};
  forward = {2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy)};
}

inline Matrix4 Trs(const Vector3& t, const Quaternion& r, const Vector3& s) {
  Vector3 x, y, z;
  RotationAxes(r, x, y, z);
  Matrix4 m;
  m.m[0] = x.x * s.x; m.m[1] = x.y * s.x; m.m[2] = x.z * s.x; m.m[3] = 0;
  m.m[4] = y.x * s.y; m.m[5] = y.y * s.y; m.m[6] = y.z * s.y; m.m[7] = 0;
  m.m[8] = z.x * s.z; m.m[9] = z.y * s.z; m.m[10] = z.z * s.z; m.m[11] = 0;
  m.m[12] = t.x; m.m[13] = t.y; m.m[14] = t.z; m.m[15] = 1;
  return m;
}

// World -> eye space for a camera at `position` looking along its rotated +Z. The eye space is
// OpenGL's (looking down -Z), hence the flipped third row.
inline Matrix4 View(const Vector3& position, const Quaternion& rotation) {
  Vector3 x, y, z;
  RotationAxes(rotation, x, y, z);
  Matrix4 v;
  v.m[0] = x.x;  v.m[4] = x.y;  v.m[8] = x.z;   v.m[12] = -(x.x * position.x + x.y * position.y + x.z * position.z);
  v.m[1] = y.x;  v.m[5] = y.y;  v.m[9] = y.z;   v.m[13] = -(y.x * position.x + y.y * position.y + y.z * position.z);
  v.m[2] = -z.x; v.m[6] = -z.y; v.m[10] = -z.z; v.m[14] = (z.x * position.x + z.y * position.y + z.z * position.z);
  v.m[3] = 0;    v.m[7] = 0;    v.m[11] = 0;    v.m[15] = 1;
  return v;
}

inline Matrix4 Perspective(float fovYDegrees, float aspect, float zNear, float zFar) {
  const float f = 1.0f / std::tan(fovYDegrees * 0.5f * 3.14159265358979f / 180.0f);
  Matrix4 p;
  for (float& e : p.m) e = 0;
  p.m[0] = f / aspect;
  p.m[5] = f;
  p.m[10] = (zFar + zNear) / (zNear - zFar);
  p.m[11] = -1;
  p.m[14] = 2 * zFar * zNear / (zNear - zFar);
  return p;
}

}  // namespace pt::desktop::glmath
