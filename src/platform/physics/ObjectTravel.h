#pragma once

#include <vector>

#include <LinearMath/btScalar.h>

class btCollisionObject;
class btCollisionShape;

namespace tumble {

// How far any point of each collision object of a world may have moved, summed over the times
// it was measured: a distance between two objects' surfaces, less what both have travelled
// since, is a distance they are still apart at least. The distance between two shapes depends
// on where they are, not on how they got there, so an object moved between measurements (put
// somewhere by game code, say) is covered as well as one that moved in steps.
//
// A point at distance r from the object's origin moves at most |origin moved| + r * |basis
// turned|, the norm of the change of basis taken as its Frobenius norm, which is at least its
// largest stretch. r is the shape's farthest point from the origin.
//
// Measured side by side by index (each index by one thread), read by any thread afterwards.
class ObjectTravel {
 public:
  // Room for this many objects, by world array index; done before measuring.
  void Resize(int objects);

  // Notes where the object at this index is now and adds how far it has moved since the last
  // measurement to its travel. False when the index holds another object or shape than it did
  // (a new object, one moved to this index by a removal, a body given another shape): the
  // travels of the objects no longer tell how far each moved since an earlier measurement. A
  // shape changed in place is not noticed (the engine makes a new shape for an edited collider).
  bool Measure(int index, const btCollisionObject& object);

  double operator[](int index) const { return travel_[static_cast<size_t>(index)]; }
  // The object at this index is where it was last measured (for checks).
  bool Unmoved(int index, const btCollisionObject& object) const;

 private:
  struct Seen {
    alignas(16) btScalar pose[4][4];  // the basis's rows and the origin, as Bullet keeps them
    const btCollisionObject* object = nullptr;
    const btCollisionShape* shape = nullptr;
    btScalar reach = 0;  // the shape's farthest point from the object's origin
  };

  std::vector<Seen> seen_;
  // Never goes down while an index keeps its object, and in double: a float's rounding would
  // drop the small steps of an object that has travelled far.
  std::vector<double> travel_;
};

}  // namespace tumble
