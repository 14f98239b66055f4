#pragma once
// Vectors, quaternions and the scalar helpers the game relies on.
// Conventions: +Y up, +Z forward, +X right, left-handed; angles in degrees; Euler angles are
// applied Z, then X, then Y and read back in 0..360.
#include <cmath>
#include <cstdint>

namespace pt {

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  static constexpr Vector2 zero() { return {0, 0}; }
  static constexpr Vector2 one() { return {1, 1}; }
  float magnitude() const;
  float sqrMagnitude() const { return x * x + y * y; }
  Vector2 normalized() const;
  static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vector2 a, Vector2 b);
  static Vector2 Lerp(Vector2 a, Vector2 b, float t);  // t clamped to 0..1
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 down() { return {0, -1, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 back() { return {0, 0, -1}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
  static constexpr Vector3 left() { return {-1, 0, 0}; }

  float magnitude() const;
  float sqrMagnitude() const { return x * x + y * y + z * z; }
  Vector3 normalized() const;  // zero for vectors shorter than 1e-5
  static float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static Vector3 Cross(const Vector3& a, const Vector3& b);
  static float Distance(const Vector3& a, const Vector3& b);
  static float Angle(const Vector3& from, const Vector3& to);  // unsigned, degrees
  static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);
  static Vector3 Lerp(const Vector3& a, const Vector3& b, float t);  // t clamped
  static Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t);
  // Spherical interpolation of position vectors: direction by angle, length by lerp.
  static Vector3 Slerp(const Vector3& a, const Vector3& b, float t);
  static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta);
  static Vector3 Project(const Vector3& v, const Vector3& onNormal);
  static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal);
  static Vector3 ClampMagnitude(const Vector3& v, float maxLength);
  static Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  // Critically damped spring towards target; velocity is carried between calls.
  static Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity,
                            float smoothTime, float deltaTime, float maxSpeed = INFINITY);
};

constexpr Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
constexpr Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vector3 operator*(float s, Vector3 a) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vector3 operator/(Vector3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
inline Vector3& operator+=(Vector3& a, Vector3 b) { return a = a + b; }
inline Vector3& operator-=(Vector3& a, Vector3 b) { return a = a - b; }
inline Vector3& operator*=(Vector3& a, float s) { return a = a * s; }
// Approximate equality as game code expects it: squared distance below 1e-10.
bool operator==(const Vector3& a, const Vector3& b);
constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
constexpr Vector2 operator/(Vector2 a, float s) { return {a.x / s, a.y / s}; }
bool operator==(const Vector2& a, const Vector2& b);

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }

  // Rotation by z degrees about Z, then x about X, then y about Y.
  static Quaternion Euler(float x, float y, float z);
  static Quaternion Euler(const Vector3& e) { return Euler(e.x, e.y, e.z); }
  Vector3 eulerAngles() const;  // each component in [0, 360)
  static Quaternion AngleAxis(float degrees, const Vector3& axis);
  // Rotation whose forward (+Z) is `forward` and whose up is as close to `up` as possible.
  static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::up());
  static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
  static Quaternion Inverse(const Quaternion& q);
  static Quaternion Normalize(const Quaternion& q);
  static float Dot(const Quaternion& a, const Quaternion& b);
  static float Angle(const Quaternion& a, const Quaternion& b);  // degrees
  static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);  // t clamped, shortest path
  static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);  // normalised
  static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
};

Quaternion operator*(const Quaternion& a, const Quaternion& b);
Vector3 operator*(const Quaternion& q, const Vector3& v);
// Same rotation: |dot| close to 1 (q and -q are equal).
bool operator==(const Quaternion& a, const Quaternion& b);

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  // "#rrggbb" or "#rrggbbaa"; false when the text is not such a colour.
  static bool FromHex(const char* text, Color& out);
  static Color Lerp(const Color& a, const Color& b, float t);
};
bool operator==(const Color& a, const Color& b);

// Column-major 4x4 matrix for transforms and cameras.
struct Matrix4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  static Matrix4 TRS(const Vector3& t, const Quaternion& r, const Vector3& s);
  static Matrix4 Perspective(float fovYDegrees, float aspect, float zNear, float zFar);
  static Matrix4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
  Matrix4 inverse() const;
  Vector3 MultiplyPoint(const Vector3& p) const;
  Vector3 MultiplyVector(const Vector3& v) const;
};
Matrix4 operator*(const Matrix4& a, const Matrix4& b);

namespace Mathf {
constexpr float PI = 3.14159265358979f;
constexpr float Deg2Rad = PI / 180.0f;
constexpr float Rad2Deg = 180.0f / PI;
constexpr float Epsilon = 1.17549435e-38f;
float Clamp(float v, float lo, float hi);
int Clamp(int v, int lo, int hi);
float Clamp01(float v);
float Lerp(float a, float b, float t);  // t clamped
float LerpUnclamped(float a, float b, float t);
float InverseLerp(float a, float b, float v);
float LerpAngle(float a, float b, float t);
float MoveTowards(float current, float target, float maxDelta);
float MoveTowardsAngle(float current, float target, float maxDelta);
float Repeat(float t, float length);   // always in [0, length)
float PingPong(float t, float length);
float DeltaAngle(float current, float target);  // shortest signed difference, in (-180, 180]
// Float remainder that takes the sign of the dividend (as C's fmod): Fmod(-30, 360) == -30.
float Fmod(float a, float b);
float SmoothStep(float from, float to, float t);
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = INFINITY);
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime,
                      float maxSpeed = INFINITY);
bool Approximately(float a, float b);
float Sign(float v);  // 1 for v >= 0, else -1
int RoundToInt(float v);  // halves to even
int FloorToInt(float v);
int CeilToInt(float v);
// Coin and XP sums and products saturate at the int range: a balance never wraps to a negative.
int SaturatingAdd(int a, int b);
int SaturatingMul(int a, int b);
}  // namespace Mathf

// ---- The few that every sweep, agent and limb calls many times a frame, inline ----

inline float Vector3::magnitude() const { return std::sqrt(sqrMagnitude()); }

inline Vector3 Vector3::normalized() const {
  const float m = magnitude();
  return m < 1e-5f ? zero() : *this / m;
}

inline Vector3 Vector3::Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float Quaternion::Dot(const Quaternion& a, const Quaternion& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

inline Quaternion Quaternion::Normalize(const Quaternion& q) {
  const float m = std::sqrt(Dot(q, q));
  if (m < Mathf::Epsilon) return identity();
  return {q.x / m, q.y / m, q.z / m, q.w / m};
}

inline Quaternion operator*(const Quaternion& a, const Quaternion& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

inline Vector3 operator*(const Quaternion& q, const Vector3& v) {
  const Vector3 u(q.x, q.y, q.z);
  const Vector3 t = 2.0f * Vector3::Cross(u, v);
  return v + q.w * t + Vector3::Cross(u, t);
}

}  // namespace pt
