/*
 * Works out the vector, rotation, colour, matrix and scalar results that game code asks for, as
 * plain functions on small values. Nothing is stored between calls: the damping functions hand
 * their velocity back through a reference, so the caller must keep it and pass it in again.
 * Rotations pass through quaternions, and go by way of a 3x3 matrix when Euler angles, a look
 * direction or a transform is needed. Degenerate input such as a zero-length vector falls back to
 * a fixed result, and some scalar and matrix functions also log an error. Angle helpers build on
 * Repeat, and float-to-int conversions end in one saturating cast.
 */
#include "platform/math.h"

#include <algorithm>
#include <climits>
#include <string>

#include "platform/log.h"

namespace pt {
namespace {

// Keep this equal to the literal in Vector3::normalized in the header, so Slerp and the
// normalizers agree on which vectors have no direction.
constexpr float kNormalizeMin = 1e-5f;

// Both int limits are exact as doubles, so the inclusive comparisons leave just values that the
// final cast can hold. For example 3e9 gives INT_MAX.
int ToIntSaturated(double v) {
  // Casting an out-of-range float to int is undefined; a runaway value must not take the game down.
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

// Rotation matrix rows of a unit quaternion, r[row][col].
struct Rot3 {
  float r[3][3];
};

// The formula holds for unit quaternions alone, so callers normalize first. For a 90 degree turn
// about Y, y and w are both about 0.7071, so r[0][2] = 2 * (0 + 0.5) = 1 and +Z lands on +X.
Rot3 ToRot3(const Quaternion& q) {
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  return {{{1 - 2 * (yy + zz), 2 * (xy - wz), 2 * (xz + wy)},
           {2 * (xy + wz), 1 - 2 * (xx + zz), 2 * (yz - wx)},
           {2 * (xz - wy), 2 * (yz + wx), 1 - 2 * (xx + yy)}}};
}

// Columns are the images of +X, +Y and +Z; they must be orthonormal.
Quaternion FromBasis(const Vector3& right, const Vector3& up, const Vector3& fwd) {
  const float m00 = right.x, m01 = up.x, m02 = fwd.x;
  const float m10 = right.y, m11 = up.y, m12 = fwd.y;
  const float m20 = right.z, m21 = up.z, m22 = fwd.z;
  // For a rotation matrix the trace equals 4w² - 1, so a positive trace means w is large enough to
  // divide by.
  const float trace = m00 + m11 + m22;
  Quaternion q;
  // Pick the largest diagonal term so the square root never works on a near-zero value.
  if (trace > 0) {
    const float s = std::sqrt(trace + 1) * 2;
    // Here s is 4w, and m21 - m12 is 4wx, so the quotient is x; y and z follow the same way.
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1 + m00 - m11 - m22) * 2;
    // Now s is 4x. Sums of mirrored terms give the other axis parts, and the difference gives w.
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1 + m11 - m00 - m22) * 2;
    // A half turn about Y has the diagonal -1, 1, -1 and a trace of -1, so it comes here: s =
    // sqrt(4) * 2 = 4 and y = 1.
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1 + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  // Takes out the rounding error left by a basis that is not perfectly orthonormal.
  return Quaternion::Normalize(q);
}

// Any unit vector at right angles to the unit vector v.
Vector3 AnyPerpendicular(const Vector3& v) {
  // The cross product with +X fades to zero as v nears the X axis; there +Y is far from parallel
  // and gives a usable result.
  Vector3 p = Vector3::Cross(v, Vector3::right());
  if (p.sqrMagnitude() < 1e-6f) p = Vector3::Cross(v, Vector3::up());
  return p.normalized();
}

// Returns -1 for a character that is not a hex digit, which FromHex relies on to reject the text.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// ---- Vector2 ----

float Vector2::magnitude() const { return std::sqrt(sqrMagnitude()); }

// A vector too short to have a reliable direction gives exact zero, which also avoids dividing by
// zero.
Vector2 Vector2::normalized() const {
  const float m = magnitude();
  return m < kNormalizeMin ? zero() : *this / m;
}

float Vector2::Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }

Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) {
  t = Mathf::Clamp01(t);
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// True within a distance of about 1e-5. Such equality does not chain: a == b and b == c do not
// imply a == c.
bool operator==(const Vector2& a, const Vector2& b) { return (a - b).sqrMagnitude() < 1e-10f; }

// ---- Vector3 ----


float Vector3::Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }

float Vector3::Angle(const Vector3& from, const Vector3& to) {
  // One root over the product of the squared lengths saves a second square root; neither input
  // needs to be unit length.
  const float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (denom < 1e-15f) return 0;
  // Rounding can push the cosine of parallel vectors slightly past 1, where acos would return NaN,
  // hence the clamp.
  return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

float Vector3::SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
  const float angle = Angle(from, to);
  // The sign tells which side of the axis the cross product lies on. From forward to right about
  // up, the cross product is +Y, so the result is +90; a zero dot product counts as positive.
  return Dot(axis, Cross(from, to)) < 0 ? -angle : angle;
}

Vector3 Vector3::Lerp(const Vector3& a, const Vector3& b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Vector3 Vector3::LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

Vector3 Vector3::Slerp(const Vector3& a, const Vector3& b, float t) {
  t = Mathf::Clamp01(t);
  const float ma = a.magnitude(), mb = b.magnitude();
  // Without a direction at one end there is nothing to swing; fall back to a straight line.
  if (ma < kNormalizeMin || mb < kNormalizeMin) return LerpUnclamped(a, b, t);
  const Vector3 da = a / ma, db = b / mb;
  const float dot = Mathf::Clamp(Dot(da, db), -1.0f, 1.0f);
  // Length is blended apart from direction: lengths 2 and 4 at t = 0.5 give 3, whatever the angle
  // between them.
  const float length = Mathf::LerpUnclamped(ma, mb, t);
  // Nearly parallel directions have a cross product too short to supply an axis, so blend them
  // straight and restore the length.
  if (dot > 1 - 1e-6f) return LerpUnclamped(da, db, t).normalized() * length;
  // Exactly opposite directions have no unique plane to swing through, so any perpendicular axis
  // serves for the half turn.
  const Vector3 axis = dot < -1 + 1e-6f ? AnyPerpendicular(da) : Cross(da, db).normalized();
  const float angle = std::acos(dot) * Mathf::Rad2Deg;
  return (Quaternion::AngleAxis(angle * t, axis) * da) * length;
}

Vector3 Vector3::MoveTowards(const Vector3& current, const Vector3& target, float maxDelta) {
  const Vector3 d = target - current;
  const float dist = d.magnitude();
  // The zero test matters when maxDelta is negative: it prevents a division by zero. Otherwise a
  // negative maxDelta moves away from the target.
  if (dist <= maxDelta || dist == 0) return target;
  return current + d / dist * maxDelta;
}

Vector3 Vector3::Project(const Vector3& v, const Vector3& onNormal) {
  const float sqr = onNormal.sqrMagnitude();
  if (sqr < Mathf::Epsilon) return zero();
  // Dividing by the squared length means onNormal need not be unit length. Projecting (3, 4, 0) on
  // (2, 0, 0) gives 6 / 4 = 1.5 times the normal, which is (3, 0, 0).
  return onNormal * (Dot(v, onNormal) / sqr);
}

Vector3 Vector3::ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
  // With a zero normal Project returns zero, so v comes back unchanged.
  return v - Project(v, planeNormal);
}

Vector3 Vector3::ClampMagnitude(const Vector3& v, float maxLength) {
  const float sqr = v.sqrMagnitude();
  // Comparing squares avoids the root in the common case. A zero vector returns here, before the
  // division, and an infinite maxLength lets a finite vector through unchanged.
  if (sqr <= maxLength * maxLength) return v;
  return v / std::sqrt(sqr) * maxLength;
}

Vector3 Vector3::SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                            float smoothTime, float deltaTime, float maxSpeed) {
  // A paused frame must leave both position and momentum alone (and not divide by zero below).
  if (!(deltaTime > 0)) return current;
  // The floor keeps omega finite when the caller passes zero or a negative time.
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2 / smoothTime;
  const float x = omega * deltaTime;
  const float exp = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  const Vector3 change = ClampMagnitude(current - target, maxSpeed * smoothTime);
  // When the distance was capped this goal lies short of the real target, which is how maxSpeed
  // limits the pull. The crossing test below therefore uses target, not goal.
  const Vector3 goal = current - change;
  const Vector3 temp = (velocity + omega * change) * deltaTime;
  // Must come after temp, which needs the old velocity.
  velocity = (velocity - omega * temp) * exp;
  Vector3 out = goal + (change + temp) * exp;
  // Never shoot past the real target: stop on it instead.
  if (Dot(target - current, out - target) > 0) {
    out = target;
    velocity = zero();
  }
  return out;
}

bool operator==(const Vector3& a, const Vector3& b) { return (a - b).sqrMagnitude() < 1e-10f; }

// ---- Quaternion ----

Quaternion Quaternion::Euler(float x, float y, float z) {
  // A quaternion stores the sine and cosine of half the turn, hence the 0.5.
  const float hx = x * Mathf::Deg2Rad * 0.5f, hy = y * Mathf::Deg2Rad * 0.5f,
              hz = z * Mathf::Deg2Rad * 0.5f;
  const Quaternion qx(std::sin(hx), 0, 0, std::cos(hx));
  const Quaternion qy(0, std::sin(hy), 0, std::cos(hy));
  const Quaternion qz(0, 0, std::sin(hz), std::cos(hz));
  // The rightmost factor acts on a vector first. eulerAngles takes its matrix terms from this same
  // order, so the two must change together.
  return qy * qx * qz;
}

Vector3 Quaternion::eulerAngles() const {
  // ToRot3 needs a unit quaternion, and this one may have drifted or been set by hand.
  const Rot3 m = ToRot3(Normalize(*this));
  // For R = Ry * Rx * Rz: r[1][2] = -sin(x), r[0][2] = sin(y)cos(x), r[2][2] = cos(y)cos(x),
  // r[1][0] = cos(x)sin(z), r[1][1] = cos(x)cos(z).
  const float cosX = std::sqrt(m.r[1][0] * m.r[1][0] + m.r[1][1] * m.r[1][1]);
  // cosX is a root and so not negative, which keeps x within -90..90 before wrapping. Using atan2
  // stays accurate near the poles, where asin would lose precision.
  float x = std::atan2(-m.r[1][2], cosX);
  float y, z;
  if (cosX > 1e-6f) {
    y = std::atan2(m.r[0][2], m.r[2][2]);
    z = std::atan2(m.r[1][0], m.r[1][1]);
  } else {
    // Looking straight up or down, Y and Z turn about the same axis; put it all in Y.
    y = std::atan2(-m.r[2][0], m.r[0][0]);
    z = 0;
  }
  x *= Mathf::Rad2Deg;
  y *= Mathf::Rad2Deg;
  z *= Mathf::Rad2Deg;
  // Wraps negative results up, so a pitch of -30 reads back as 330.
  return {Mathf::Repeat(x, 360), Mathf::Repeat(y, 360), Mathf::Repeat(z, 360)};
}

Quaternion Quaternion::AngleAxis(float degrees, const Vector3& axis) {
  const Vector3 n = axis.normalized();
  // The exact comparison works because normalized returns exact zero for an axis that is too
  // short.
  if (n.sqrMagnitude() == 0) return identity();
  const float h = degrees * Mathf::Deg2Rad * 0.5f;
  const float s = std::sin(h);
  return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
  const Vector3 f = forward.normalized();
  if (f.sqrMagnitude() == 0) return identity();
  // The operand order matters: up cross forward is +Y cross +Z = +X, which is right in this
  // convention. Swapping them would mirror the basis.
  Vector3 right = Vector3::Cross(up, f);
  if (right.sqrMagnitude() < 1e-10f) {
    // Up is parallel to forward (or zero): no roll to honour, so take the shortest turn.
    return FromToRotation(Vector3::forward(), f);
  }
  right = right.normalized();
  // The up vector is rebuilt from f and right, as the caller's up may lean towards forward. Both
  // inputs are unit length and perpendicular, so the product needs no normalizing.
  return FromBasis(right, Vector3::Cross(f, right), f);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
  const Vector3 a = from.normalized(), b = to.normalized();
  if (a.sqrMagnitude() == 0 || b.sqrMagnitude() == 0) return identity();
  const float d = Vector3::Dot(a, b);
  // For opposite vectors both the cross product and 1 + d vanish, leaving nothing to normalize, so
  // make a half turn about some perpendicular axis.
  if (d < -1 + 1e-6f) return AngleAxis(180, AnyPerpendicular(a));
  const Vector3 c = Vector3::Cross(a, b);
  // Normalizing (cross, 1 + dot) halves the angle without trigonometry. At 90 degrees the cross
  // product has length 1 and w is 1, so both become 0.7071, the sine and cosine of 45.
  return Normalize({c.x, c.y, c.z, 1 + d});
}

Quaternion Quaternion::Inverse(const Quaternion& q) {
  const float n = Dot(q, q);
  if (n < Mathf::Epsilon) return identity();
  // Negating the axis part reverses the turn, and dividing by the squared length makes this a true
  // inverse for non-unit input too.
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}


float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
  // The absolute value treats q and -q as one rotation, and the cap keeps acos in its domain.
  // Inputs are taken to be unit length.
  const float d = std::min(std::fabs(Dot(a, b)), 1.0f);
  // Differences below roughly 0.16 degrees come out as exactly 0, which RotateTowards tests for.
  return d > 1 - 1e-6f ? 0 : std::acos(d) * 2 * Mathf::Rad2Deg;
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
  const Quaternion qa = Normalize(a);
  Quaternion qb = Normalize(b);
  float d = Dot(qa, qb);
  if (d < 0) {  // q and -q are the same turn; flip so we go the short way round
    qb = {-qb.x, -qb.y, -qb.z, -qb.w};
    d = -d;
  }
  float wa, wb;
  if (d > 0.9995f) {
    // Nearly equal: sin(theta) is too small to divide by, and a straight blend is exact enough.
    wa = 1 - t;
    wb = t;
  } else {
    const float theta = std::acos(d);
    const float s = std::sin(theta);
    // At t = 0 the weights are 1 and 0, at t = 1 they are 0 and 1, and in between the turn
    // advances at constant speed.
    wa = std::sin((1 - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  // The straight blend cuts the corner of the arc and comes out slightly short, so restore unit
  // length.
  return Normalize({qa.x * wa + qb.x * wb, qa.y * wa + qb.y * wb, qa.z * wa + qb.z * wb,
                    qa.w * wa + qb.w * wb});
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
  t = Mathf::Clamp01(t);
  // Flipping the sign of b when the dot product is negative takes the shorter way round.
  const float s = Dot(a, b) < 0 ? -1.0f : 1.0f;
  return Normalize({a.x * (1 - t) + b.x * s * t, a.y * (1 - t) + b.y * s * t,
                    a.z * (1 - t) + b.z * s * t, a.w * (1 - t) + b.w * s * t});
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
  const float angle = Angle(from, to);
  // Returning here avoids dividing by zero and lands on the exact target.
  if (angle == 0) return to;
  // Turns that are 90 degrees apart with a limit of 30 give t = 1/3; the cap at 1 stops the step
  // from passing the target.
  return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}


bool operator==(const Quaternion& a, const Quaternion& b) {
  // Uses the same cutoff as Quaternion::Angle, so unit quaternions that compare equal also have an
  // angle of 0.
  return std::fabs(Quaternion::Dot(a, b)) > 1 - 1e-6f;
}

// ---- Color ----

bool Color::FromHex(const char* text, Color& out) {
  // Callers know where the text came from, so they report the failure; here we only judge it.
  if (text == nullptr || text[0] != '#') return false;
  const size_t len = std::char_traits<char>::length(text + 1);
  // This check also bounds the digit indexes used below.
  if (len != 6 && len != 8) return false;
  // Alpha keeps its starting value of 1 when the text has six digits.
  float channels[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < len / 2; ++i) {
    // Pair i begins at text[1 + 2 * i]. In "#ff8000" pair 1 is "80", which gives 128 / 255, about
    // 0.502.
    const int hi = HexDigit(text[1 + 2 * i]), lo = HexDigit(text[2 + 2 * i]);
    if (hi < 0 || lo < 0) return false;
    channels[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  // Written after every pair has parsed, so a rejected text leaves the caller's colour as it was.
  out = {channels[0], channels[1], channels[2], channels[3]};
  return true;
}

Color Color::Lerp(const Color& a, const Color& b, float t) {
  t = Mathf::Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

bool operator==(const Color& a, const Color& b) {
  const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
  return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

// ---- Matrix4 ----
// Storage is column-major, m[col * 4 + row], so the array can go straight to glUniformMatrix4fv.

Matrix4 Matrix4::TRS(const Vector3& t, const Quaternion& r, const Vector3& s) {
  const Rot3 rot = ToRot3(Quaternion::Normalize(r));
  const float scale[3] = {s.x, s.y, s.z};
  Matrix4 out;
  // Scaling whole columns means scale acts along the object's own axes before the rotation. The
  // bottom row keeps its identity values 0, 0, 0, 1.
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row) out.m[col * 4 + row] = rot.r[row][col] * scale[col];
  out.m[12] = t.x;
  out.m[13] = t.y;
  out.m[14] = t.z;
  return out;
}

// View space is left-handed like the world: +X right, +Y up, +Z forward (away from the camera),
// so the renderer's view matrix is just the inverse of the camera's TRS, with no Z flip. This
// maps z = near to NDC depth -1 and z = far to +1 with clip w = +z, which is the GL default
// (depth range 0..1, glDepthFunc(GL_LESS), clear depth 1, counter-clockwise front faces as seen
// in NDC, where GL is itself left-handed).
Matrix4 Matrix4::Perspective(float fovYDegrees, float aspect, float zNear, float zFar) {
  // The conditions are negated rather than reversed so that NaN, which fails every ordered
  // comparison, is rejected as well.
  if (!(fovYDegrees > 0 && fovYDegrees < 180) || !(aspect > 0) || !(zNear > 0) || !(zFar > zNear)) {
    Log::Error("Matrix4::Perspective: need 0 < fov < 180, aspect > 0 and 0 < near < far; got fov " +
               std::to_string(fovYDegrees) + ", aspect " + std::to_string(aspect) + ", near " +
               std::to_string(zNear) + ", far " + std::to_string(zFar) + "; using identity");
    return {};
  }
  // The cotangent of the half angle: a 90 degree field of view gives 1, and a narrower one gives
  // more, which magnifies.
  const float f = 1 / std::tan(fovYDegrees * Mathf::Deg2Rad * 0.5f);
  Matrix4 out;
  out.m[0] = f / aspect;
  out.m[5] = f;
  out.m[10] = (zFar + zNear) / (zFar - zNear);
  out.m[11] = 1;
  // With near 1 and far 3, m[10] is 2 and m[14] is -3. Then z = 1 gives -1 / 1 = -1, and z = 3
  // gives 3 / 3 = 1.
  out.m[14] = -2 * zFar * zNear / (zFar - zNear);
  // A new Matrix4 is the identity, so its 1 here must be cleared or clip w would be z + 1.
  out.m[15] = 0;
  return out;
}

// Same view-space convention as Perspective: z = near -> -1, z = far -> +1.
Matrix4 Matrix4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
  // Only an exactly empty range is refused, since it would divide by zero; a reversed range is
  // accepted and flips that axis.
  if (left == right || bottom == top || zNear == zFar) {
    Log::Error("Matrix4::Ortho: empty view volume; using identity");
    return {};
  }
  Matrix4 out;
  out.m[0] = 2 / (right - left);
  out.m[5] = 2 / (top - bottom);
  out.m[10] = 2 / (zFar - zNear);
  out.m[12] = -(right + left) / (right - left);
  out.m[13] = -(top + bottom) / (top - bottom);
  // With near 0 and far 10, m[10] is 0.2 and m[14] is -1, so z = 0 gives -1 and z = 10 gives 1.
  // Here w stays 1.
  out.m[14] = -(zFar + zNear) / (zFar - zNear);
  return out;
}

Matrix4 Matrix4::inverse() const {
  // Cofactor expansion in double: projection matrices mix large and tiny terms.
  double a[16], inv[16];
  for (int i = 0; i < 16; ++i) a[i] = m[i];
  // The inv array first receives the adjugate, the transposed cofactors. The terms look the same
  // for row-major or column-major storage, because inverting and transposing can be swapped.
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // Reuses four cofactors already computed, expanding along a[0] to a[3].
  const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  // The second test also catches a NaN determinant and one so tiny that its reciprocal overflows.
  if (det == 0 || !std::isfinite(1 / det)) {
    Log::Error("Matrix4::inverse: matrix is singular (a zero scale?); using identity");
    return {};
  }
  Matrix4 out;
  for (int i = 0; i < 16; ++i) out.m[i] = static_cast<float>(inv[i] / det);
  return out;
}

Vector3 Matrix4::MultiplyPoint(const Vector3& p) const {
  const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
  const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
  const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
  // For a TRS matrix w is 1 and the division changes nothing; for a projection it is the
  // perspective divide.
  const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
  // w == 0 is a point on the camera plane, at infinity after projection; keep it finite.
  if (w == 0) return {x, y, z};
  return {x / w, y / w, z / w};
}

Vector3 Matrix4::MultiplyVector(const Vector3& v) const {
  // Leaves out the translation in m[12] to m[14], since a direction has no position, and does no
  // division by w.
  return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
          m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
  Matrix4 out;
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0;
      // Sums row `row` of a against column `col` of b, so the product applies b first and then a.
      for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + row] * b.m[col * 4 + k];
      out.m[col * 4 + row] = sum;
    }
  }
  return out;
}

// ---- Mathf ----

namespace Mathf {

// A NaN fails both comparisons and passes through unchanged.
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }

float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

float InverseLerp(float a, float b, float v) {
  if (a == b) return 0;
  // Also works for a reversed range: from 10 to 0, the value 7.5 gives -2.5 / -10 = 0.25.
  return Clamp01((v - a) / (b - a));
}

// The result is not wrapped: from 350 to 20 at t = 0.5 the difference is 30, giving 365.
float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
  const float delta = DeltaAngle(current, target);
  if (-maxDelta < delta && delta < maxDelta) return target;
  // Aims at the target's nearest equivalent to current, so 350 towards 20 by 10 gives 360, while a
  // finished move returns the target as passed.
  return MoveTowards(current, current + delta, maxDelta);
}

float Repeat(float t, float length) {
  if (!(length > 0)) {
    Log::Error("Mathf::Repeat: length must be positive, got " + std::to_string(length) +
               "; returning 0");
    return 0;
  }
  // Floor rounds down for negatives too, so -30 with length 360 becomes -30 + 360 = 330, where
  // fmod would keep -30.
  const float r = t - std::floor(t / length) * length;
  // A tiny negative t rounds up to exactly `length`; that is the same place as 0.
  if (r >= length || r < 0) return 0;
  return r;
}

float PingPong(float t, float length) {
  if (!(length > 0)) {
    Log::Error("Mathf::PingPong: length must be positive, got " + std::to_string(length) +
               "; returning 0");
    return 0;
  }
  // Folds a sawtooth of twice the length into a triangle. With length 3 and t = 4, Repeat gives 4
  // and the result is 3 - 1 = 2.
  return length - std::fabs(Repeat(t, length * 2) - length);
}

float DeltaAngle(float current, float target) {
  float d = Repeat(target - current, 360);
  // From 10 to 350 the raw value 340 becomes -20. Exactly 180 is kept, so a half turn comes out
  // positive.
  if (d > 180) d -= 360;
  return d;
}

float Fmod(float a, float b) {
  if (b == 0) {
    Log::Error("Mathf::Fmod: division by zero; returning 0");
    return 0;
  }
  return std::fmod(a, b);
}

float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  // The curve has zero slope at both ends; t = 0.25 becomes 0.0625 * 2.5 = 0.15625. Note that from
  // and to are output values, not input edges.
  t = t * t * (3 - 2 * t);
  return to * t + from * (1 - t);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
  // Velocity is left untouched here, so motion resumes where it stopped.
  if (!(deltaTime > 0)) return current;
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2 / smoothTime;
  const float x = omega * deltaTime;
  const float exp = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  const float maxChange = maxSpeed * smoothTime;
  const float change = Clamp(current - target, -maxChange, maxChange);
  const float goal = current - change;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * exp;
  // From 0 to 10 at rest, with smoothTime 1 and deltaTime 0.5: omega is 2, x is 1, change and temp
  // are both -10, so out = 10 - 20 * 0.3683 = 2.63 and velocity becomes 7.37.
  float out = goal + (change + temp) * exp;
  // Same test as the vector form: only a real crossing counts, so a value already sitting on
  // the target can still be carried off by its velocity in either direction.
  if ((target - current) * (out - target) > 0) {
    out = target;
    velocity = 0;
  }
  return out;
}

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime,
                      float maxSpeed) {
  // Re-expresses the target as the nearest equivalent angle, so the spring takes the short way
  // round; the result may leave 0..360.
  return SmoothDamp(current, current + DeltaAngle(current, target), velocity, smoothTime, deltaTime,
                    maxSpeed);
}

bool Approximately(float a, float b) {
  // The tolerance scales with the larger value, so near 1000000 a gap of 0.5 still matches. The
  // Epsilon term lets two zeros match despite the strict comparison.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8);
}

float Sign(float v) { return v >= 0 ? 1.0f : -1.0f; }

int RoundToInt(float v) {
  // Explicit ties-to-even, so the result does not hang on the FPU rounding mode.
  const double f = std::floor(static_cast<double>(v));
  const double frac = static_cast<double>(v) - f;
  double r = f;
  // 2.5 stays at 2 because 2 is even, while 3.5 becomes 4. For -2.5 the floor is -3 and fmod gives
  // -1, so the test is for non-zero rather than 1, and the result is -2.
  if (frac > 0.5 || (frac == 0.5 && std::fmod(f, 2.0) != 0)) r = f + 1;
  return ToIntSaturated(r);
}

int FloorToInt(float v) { return ToIntSaturated(std::floor(static_cast<double>(v))); }
int CeilToInt(float v) { return ToIntSaturated(std::ceil(static_cast<double>(v))); }

int SaturatingAdd(int a, int b) {
  // Widening one operand before adding makes the sum 64-bit; adding as int first could overflow,
  // which is undefined.
  const long long sum = static_cast<long long>(a) + b;
  return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
}

int SaturatingMul(int a, int b) {
  // Even INT_MIN times INT_MIN is 2^62, which fits in 64 bits, so the comparison below sees the
  // true product.
  const long long product = static_cast<long long>(a) * b;
  return product > INT_MAX ? INT_MAX : product < INT_MIN ? INT_MIN : static_cast<int>(product);
}

}  // namespace Mathf
}  // namespace pt
