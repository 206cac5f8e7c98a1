#pragma once

#include <cmath>
#include <cstring>

// Four floats worked on at once, one per solver lane: each operation is one IEEE operation on
// every lane (SSE2 where the target has it, a loop otherwise), so an expression gives each
// lane exactly what the same expression in floats gives it. Nothing here fuses or reorders.
#if defined(__SSE2__)
#include <emmintrin.h>
#define TUMBLE_FLOAT4_SSE 1
#endif

namespace tumble {

class Float4 {
 public:
  Float4() = default;
  explicit Float4(float all) {
#if TUMBLE_FLOAT4_SSE
    v_ = _mm_set1_ps(all);
#else
    for (float& f : v_) f = all;
#endif
  }

  static Float4 Load(const float* aligned) {
    Float4 r;
#if TUMBLE_FLOAT4_SSE
    r.v_ = _mm_load_ps(aligned);
#else
    std::memcpy(r.v_, aligned, sizeof r.v_);
#endif
    return r;
  }
  // The four lanes' values, lane 0 first.
  static Float4 Set(float l0, float l1, float l2, float l3) {
    Float4 r;
#if TUMBLE_FLOAT4_SSE
    r.v_ = _mm_setr_ps(l0, l1, l2, l3);
#else
    r.v_[0] = l0;
    r.v_[1] = l1;
    r.v_[2] = l2;
    r.v_[3] = l3;
#endif
    return r;
  }
  static Float4 LoadUnaligned(const float* p) {
    Float4 r;
#if TUMBLE_FLOAT4_SSE
    r.v_ = _mm_loadu_ps(p);
#else
    std::memcpy(r.v_, p, sizeof r.v_);
#endif
    return r;
  }
  void Store(float* aligned) const {
#if TUMBLE_FLOAT4_SSE
    _mm_store_ps(aligned, v_);
#else
    std::memcpy(aligned, v_, sizeof v_);
#endif
  }
  // 1. / f of each lane, in double as a float under a double literal is divided.
  void StoreInverseDouble(double* aligned) const {
#if TUMBLE_FLOAT4_SSE
    const __m128d one = _mm_set1_pd(1.0);
    _mm_store_pd(aligned, _mm_div_pd(one, _mm_cvtps_pd(v_)));
    _mm_store_pd(aligned + 2, _mm_div_pd(one, _mm_cvtps_pd(_mm_movehl_ps(v_, v_))));
#else
    for (int i = 0; i < 4; ++i) aligned[i] = 1. / v_[i];
#endif
  }

  // Four rows of four floats, one lane's in each, turned so that out[k] holds the k-th float
  // of every lane.
  static void Transpose(const float* row0, const float* row1, const float* row2, const float* row3,
                        Float4 (&out)[4]) {
#if TUMBLE_FLOAT4_SSE
    __m128 a = _mm_loadu_ps(row0);
    __m128 b = _mm_loadu_ps(row1);
    __m128 c = _mm_loadu_ps(row2);
    __m128 d = _mm_loadu_ps(row3);
    _MM_TRANSPOSE4_PS(a, b, c, d);
    out[0].v_ = a;
    out[1].v_ = b;
    out[2].v_ = c;
    out[3].v_ = d;
#else
    const float* rows[4] = {row0, row1, row2, row3};
    for (int k = 0; k < 4; ++k) {
      for (int i = 0; i < 4; ++i) out[k].v_[i] = rows[i][k];
    }
#endif
  }

  // All bits set in lane i where bit i of bits is set, none elsewhere.
  static Float4 LaneMask(unsigned bits) {
#if TUMBLE_FLOAT4_SSE
    const __m128i lane = _mm_setr_epi32(1, 2, 4, 8);
    return Float4(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int>(bits)), lane), lane)));
#else
    Float4 r;
    for (int i = 0; i < 4; ++i) r.v_[i] = Mask((bits >> i & 1u) != 0);
    return r;
#endif
  }

  // Bit i: a[i] equals b[i] (or b); for the lanes' body slots.
  static unsigned EqualLanes(const int (&a)[4], const int (&b)[4]) {
#if TUMBLE_FLOAT4_SSE
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(x, y))));
#else
    unsigned bits = 0;
    for (int i = 0; i < 4; ++i) bits |= a[i] == b[i] ? 1u << i : 0u;
    return bits;
#endif
  }
  static unsigned EqualLanes(const int (&a)[4], int b) {
    const int all[4] = {b, b, b, b};
    return EqualLanes(a, all);
  }

#if TUMBLE_FLOAT4_SSE
  friend Float4 operator+(Float4 a, Float4 b) { return Float4(_mm_add_ps(a.v_, b.v_)); }
  friend Float4 operator-(Float4 a, Float4 b) { return Float4(_mm_sub_ps(a.v_, b.v_)); }
  friend Float4 operator*(Float4 a, Float4 b) { return Float4(_mm_mul_ps(a.v_, b.v_)); }
  friend Float4 operator/(Float4 a, Float4 b) { return Float4(_mm_div_ps(a.v_, b.v_)); }
  // Unary minus and fabs: the sign bit flipped or cleared, zeros and NaNs included.
  Float4 operator-() const { return Float4(_mm_xor_ps(v_, _mm_set1_ps(-0.f))); }
  Float4 Abs() const { return Float4(_mm_andnot_ps(_mm_set1_ps(-0.f), v_)); }
  // sqrtf and std::copysign of each lane (both exact in IEEE arithmetic).
  Float4 Sqrt() const { return Float4(_mm_sqrt_ps(v_)); }
  static Float4 CopySign(Float4 magnitude, Float4 sign) {
    const __m128 bit = _mm_set1_ps(-0.f);
    return Float4(_mm_or_ps(_mm_andnot_ps(bit, magnitude.v_), _mm_and_ps(bit, sign.v_)));
  }
  // Masks: all bits set in the lanes where the comparison holds (never for a NaN but in !=).
  friend Float4 operator<(Float4 a, Float4 b) { return Float4(_mm_cmplt_ps(a.v_, b.v_)); }
  friend Float4 operator<=(Float4 a, Float4 b) { return Float4(_mm_cmple_ps(a.v_, b.v_)); }
  friend Float4 operator!=(Float4 a, Float4 b) { return Float4(_mm_cmpneq_ps(a.v_, b.v_)); }
  friend Float4 operator|(Float4 a, Float4 b) { return Float4(_mm_or_ps(a.v_, b.v_)); }
  // Bit i: lane i's mask is set.
  unsigned MaskBits() const { return static_cast<unsigned>(_mm_movemask_ps(v_)); }
  // mask ? ifSet : otherwise, lane by lane.
  static Float4 Select(Float4 mask, Float4 ifSet, Float4 otherwise) {
    return Float4(_mm_or_ps(_mm_and_ps(mask.v_, ifSet.v_), _mm_andnot_ps(mask.v_, otherwise.v_)));
  }
#else
  friend Float4 operator+(Float4 a, Float4 b) { return Each(a, b, [](float x, float y) { return x + y; }); }
  friend Float4 operator-(Float4 a, Float4 b) { return Each(a, b, [](float x, float y) { return x - y; }); }
  friend Float4 operator*(Float4 a, Float4 b) { return Each(a, b, [](float x, float y) { return x * y; }); }
  friend Float4 operator/(Float4 a, Float4 b) { return Each(a, b, [](float x, float y) { return x / y; }); }
  Float4 operator-() const { return FlipBits(0x80000000u, false); }
  Float4 Abs() const { return FlipBits(0x80000000u, true); }
  Float4 Sqrt() const {
    Float4 r;
    for (int i = 0; i < 4; ++i) r.v_[i] = std::sqrt(v_[i]);
    return r;
  }
  static Float4 CopySign(Float4 magnitude, Float4 sign) {
    Float4 r;
    for (int i = 0; i < 4; ++i) r.v_[i] = std::copysign(magnitude.v_[i], sign.v_[i]);
    return r;
  }
  friend Float4 operator<(Float4 a, Float4 b) { return Each(a, b, [](float x, float y) { return Mask(x < y); }); }
  friend Float4 operator<=(Float4 a, Float4 b) { return Each(a, b, [](float x, float y) { return Mask(x <= y); }); }
  friend Float4 operator!=(Float4 a, Float4 b) { return Each(a, b, [](float x, float y) { return Mask(x != y); }); }
  friend Float4 operator|(Float4 a, Float4 b) { return Each(a, b, [](float x, float y) { return Mask(Set(x) || Set(y)); }); }
  unsigned MaskBits() const {
    unsigned bits = 0;
    for (int i = 0; i < 4; ++i) bits |= Set(v_[i]) ? 1u << i : 0u;
    return bits;
  }
  static Float4 Select(Float4 mask, Float4 ifSet, Float4 otherwise) {
    Float4 r;
    for (int i = 0; i < 4; ++i) r.v_[i] = Set(mask.v_[i]) ? ifSet.v_[i] : otherwise.v_[i];
    return r;
  }
#endif
  friend Float4 operator>(Float4 a, Float4 b) { return b < a; }
  friend Float4 operator>=(Float4 a, Float4 b) { return b <= a; }

 private:
#if TUMBLE_FLOAT4_SSE
  explicit Float4(__m128 v) : v_(v) {}
  __m128 v_;
#else
  template <class Op>
  static Float4 Each(Float4 a, Float4 b, Op op) {
    Float4 r;
    for (int i = 0; i < 4; ++i) r.v_[i] = op(a.v_[i], b.v_[i]);
    return r;
  }
  static bool Set(float f) {
    unsigned u;
    std::memcpy(&u, &f, sizeof u);
    return u != 0;
  }
  static float Mask(bool set) {
    const unsigned u = set ? ~0u : 0u;
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
  }
  Float4 FlipBits(unsigned sign, bool clear) const {
    Float4 r;
    for (int i = 0; i < 4; ++i) {
      unsigned u;
      std::memcpy(&u, &v_[i], sizeof u);
      u = clear ? u & ~sign : u ^ sign;
      std::memcpy(&r.v_[i], &u, sizeof u);
    }
    return r;
  }
  float v_[4];
#endif
};

// A btVector3 in every lane: its three floats as Float4s, loaded from and stored to lane columns.
struct LaneVector {
  Float4 x, y, z;
  static LaneVector Load(const float (&v)[3][4]) { return {Float4::Load(v[0]), Float4::Load(v[1]), Float4::Load(v[2])}; }
  // The first three floats at each pointer (a btVector3 each, four floats readable), lane i from p[i].
  static LaneVector Gather(const float* p0, const float* p1, const float* p2, const float* p3) {
    Float4 t[4];
    Float4::Transpose(p0, p1, p2, p3, t);
    return {t[0], t[1], t[2]};
  }
  void Store(float (&v)[3][4]) const {
    x.Store(v[0]);
    y.Store(v[1]);
    z.Store(v[2]);
  }
  // btVector3::dot: (x·x + y·y) + z·z.
  Float4 Dot(const LaneVector& o) const { return x * o.x + y * o.y + z * o.z; }
  LaneVector operator*(const LaneVector& o) const { return {x * o.x, y * o.y, z * o.z}; }
  LaneVector operator*(Float4 s) const { return {x * s, y * s, z * s}; }
  Float4 NonZero() const { return (x != Float4(0)) | (y != Float4(0)) | (z != Float4(0)); }
  LaneVector operator+(const LaneVector& o) const { return {x + o.x, y + o.y, z + o.z}; }
  LaneVector operator-(const LaneVector& o) const { return {x - o.x, y - o.y, z - o.z}; }
  LaneVector operator-() const { return {-x, -y, -z}; }
  // btVector3::cross.
  LaneVector Cross(const LaneVector& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  // The vector where mask is set, zeros elsewhere.
  LaneVector Where(Float4 mask) const {
    const Float4 zero(0.f);
    return {Float4::Select(mask, x, zero), Float4::Select(mask, y, zero), Float4::Select(mask, z, zero)};
  }
  static LaneVector Select(Float4 mask, const LaneVector& ifSet, const LaneVector& otherwise) {
    return {Float4::Select(mask, ifSet.x, otherwise.x), Float4::Select(mask, ifSet.y, otherwise.y),
            Float4::Select(mask, ifSet.z, otherwise.z)};
  }
};

// A btQuaternion in every lane, with Bullet's scalar products and sums in Bullet's order.
struct LaneQuaternion {
  Float4 x, y, z, w;
  // The four floats (x, y, z, w) at each pointer, lane i from p[i].
  static LaneQuaternion Gather(const float* q0, const float* q1, const float* q2, const float* q3) {
    Float4 t[4];
    Float4::Transpose(q0, q1, q2, q3, t);
    return {t[0], t[1], t[2], t[3]};
  }
  LaneQuaternion Inverse() const { return {-x, -y, -z, w}; }
  LaneQuaternion operator*(const LaneQuaternion& q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
            w * q.z + z * q.w + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z};
  }
};

// A btMatrix3x3 in every lane, by its rows, with Bullet's scalar products and sums.
struct LaneMatrix {
  LaneVector row[3];
  // The 3x3 matrix at each pointer, its rows four floats apart (a btMatrix3x3), lane i from m[i].
  static LaneMatrix Gather(const float* m0, const float* m1, const float* m2, const float* m3) {
    LaneMatrix m;
    for (int r = 0; r < 3; ++r) m.row[r] = LaneVector::Gather(m0 + 4 * r, m1 + 4 * r, m2 + 4 * r, m3 + 4 * r);
    return m;
  }
  // Each row's dot with v.
  LaneVector operator*(const LaneVector& v) const { return {row[0].Dot(v), row[1].Dot(v), row[2].Dot(v)}; }
  LaneVector Column(int c) const {
    const auto at = [c](const LaneVector& v) { return c == 0 ? v.x : c == 1 ? v.y : v.z; };
    return {at(row[0]), at(row[1]), at(row[2])};
  }
  // this * m: element (r, c) is m's column c dotted with row r, m's rows first in each product
  // (btMatrix3x3's tdotx, tdoty, tdotz).
  LaneMatrix operator*(const LaneMatrix& m) const {
    LaneMatrix p;
    for (int r = 0; r < 3; ++r) {
      const LaneVector& a = row[r];
      p.row[r] = {m.row[0].x * a.x + m.row[1].x * a.y + m.row[2].x * a.z,
                  m.row[0].y * a.x + m.row[1].y * a.y + m.row[2].y * a.z,
                  m.row[0].z * a.x + m.row[1].z * a.y + m.row[2].z * a.z};
    }
    return p;
  }
};

}  // namespace tumble
