#include "core/agent/face.h"

#include <algorithm>
#include <mutex>

namespace seams {

namespace {

struct Book {
  std::mutex mu;
  std::vector<const FaceBase*> faces;
};

Book& book() {
  static Book b;
  return b;
}

}  // namespace

FaceBase::FaceBase(std::string owner, std::string reason) : owner_(std::move(owner)), reason_(std::move(reason)) {
  Book& b = book();
  std::lock_guard<std::mutex> g(b.mu);
  b.faces.push_back(this);
}

FaceBase::~FaceBase() {
  Book& b = book();
  std::lock_guard<std::mutex> g(b.mu);
  std::erase(b.faces, this);
}

std::vector<FaceState> catalogue() {
  std::vector<FaceState> out;
  {
    Book& b = book();
    std::lock_guard<std::mutex> g(b.mu);
    for (const FaceBase* f : b.faces) out.push_back({f->owner(), f->installed(), f->reason()});
  }
  std::sort(out.begin(), out.end(), [](const FaceState& a, const FaceState& b) { return a.owner < b.owner; });
  return out;
}

std::vector<FaceState> not_installed() {
  std::vector<FaceState> out;
  for (FaceState& f : catalogue())
    if (!f.installed) out.push_back(std::move(f));
  return out;
}

}  // namespace seams
