#pragma once

// Intrusive link of a circular doubly linked list whose head is a link of
// the same kind owned by the list. A still-linked member unlinks itself when
// destroyed. Instance numbers let one object sit in several lists.
template <int Instance = 0>
class TLinkBidir
{
public:
  TLinkBidir *next = nullptr;
  TLinkBidir *prev = nullptr;

  TLinkBidir() = default;
  TLinkBidir(const TLinkBidir &) {}
  TLinkBidir &operator=(const TLinkBidir &) { return *this; }
  ~TLinkBidir() { Unlink(); }

  bool IsLinked() const { return next != nullptr; }
  void Unlink()
  {
    if (next)
    {
      next->prev = prev;
      prev->next = next;
    }
    next = prev = nullptr;
  }
  // Makes this link an empty list head.
  void InitHead() { next = prev = this; }
  // Links item just before this one (at the tail when this is the head).
  void InsertBefore(TLinkBidir *item)
  {
    item->Unlink();
    item->next = this;
    item->prev = prev;
    prev->next = item;
    prev = item;
  }
  void InsertAfter(TLinkBidir *item)
  {
    item->Unlink();
    item->prev = this;
    item->next = next;
    next->prev = item;
    next = item;
  }
};

// A list of T, where T derives from TLinkBidir<Instance>.
template <class T, int Instance = 0>
class TListBidir : private TLinkBidir<Instance>
{
  using Link = TLinkBidir<Instance>;
  Link *Head() { return this; }
  const Link *Head() const { return this; }

public:
  TListBidir() { Link::InitHead(); }
  TListBidir(const TListBidir &) = delete;
  TListBidir &operator=(const TListBidir &) = delete;
  ~TListBidir() { Clear(); Link::next = Link::prev = nullptr; }

  bool Empty() const { return Link::next == Head(); }
  void Add(T *item) { Head()->InsertBefore(static_cast<Link *>(item)); }
  void Insert(T *item) { Head()->InsertAfter(static_cast<Link *>(item)); }
  T *First() const { return Empty() ? nullptr : static_cast<T *>(Link::next); }
  T *Last() const { return Empty() ? nullptr : static_cast<T *>(Link::prev); }
  T *Next(const T *item) const
  {
    const Link *n = static_cast<const Link *>(item)->next;
    return n == Head() ? nullptr : static_cast<T *>(const_cast<Link *>(n));
  }
  T *Prev(const T *item) const
  {
    const Link *p = static_cast<const Link *>(item)->prev;
    return p == Head() ? nullptr : static_cast<T *>(const_cast<Link *>(p));
  }
  // Unlinks every member (does not delete them).
  void Clear()
  {
    while (!Empty()) Link::next->Unlink();
  }
};
