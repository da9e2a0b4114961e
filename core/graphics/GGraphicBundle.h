// GGraphicBundle: the drawing state one drawing command carries. A state
// (attribute ID 244) whose children are graphic attributes, with a typed set,
// take and get operation for each of the seven kinds the drawing commands
// use, each kept under a fixed attribute ID.
//
// Creators fill a fresh bundle per drawing command through the typed setters;
// the command attaches it, and a peripheral receives it through ApplyTo, which
// applies only the children whose changed flag is set, in insertion order
// (GAttributeComposite). Everything else (search, removal, merge into a
// device state, equality) is the state's behaviour.
//
// The typed operations know a kind only by its attribute ID: a setter checks
// nothing about the class it is given, and a getter or take finds nothing for
// an attribute added through SetAttribute under another ID (the colour filter
// and the graphics driver add rendering selectors and fill modes with ID 0
// that way; they are applied with the bundle all the same).
//
// Ownership: a setter takes the attribute it is given in every case (see
// GState::SetAttribute). A getter's result stays with the bundle and is valid
// only while the bundle holds it. A take hands the caller what it removes:
// the object itself when the bundle held its last reference, otherwise a
// copy, the shared object staying with its other holders.
//
// Copying shares the children (one more reference each); Clone copies them.
//
// Persisted form after the state level: version word 1, nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/GAttributeIds.h"
#include "device/GState.h"
#include "graphics/GGraphicAttributeBase.h"

class GGraphicBundle : public GState {
  G_DECLARE_COLLECTABLE(GGraphicBundle)

 public:
  static constexpr RWClassID kClassId = ClassId::GGraphicBundle;

  // Bundles are made and dropped with their commands, by the thousand on
  // every page: their blocks come from GPooledNew (GPooledBlocks.h).
  static void* operator new(size_t size);
  static void operator delete(void* block) noexcept;

  // Attribute IDs of the seven kinds.
  static constexpr int32_t kBrushId = 154;
  static constexpr int32_t kPenId = 160;
  static constexpr int32_t kCapId = 166;
  static constexpr int32_t kJointId = 172;
  static constexpr int32_t kClipId = 177;
  static constexpr int32_t kFillModeId = 182;
  static constexpr int32_t kRasterOperationId = 183;

  // Empty, attribute ID 244, changed flag 1. The attribute ID given to the
  // second form is not used.
  GGraphicBundle();
  explicit GGraphicBundle(const int32_t& attributeId);
  GGraphicBundle(const GGraphicBundle& other);
  GGraphicBundle& operator=(const GGraphicBundle& other);
  ~GGraphicBundle() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GState::restoreGuts;
  using GState::saveGuts;
  // True for 101, 758, 757, 753 and 751.
  int IsKindOf(RWClassID classId) const override;

  // Setters: the attribute's attribute ID := the kind's ID (in place, also
  // for other holders of a shared attribute), then SetAttribute. Null: nothing.
  virtual void SetBrush(GGraphicAttributeBase* attribute);
  virtual void SetCap(GGraphicAttributeBase* attribute);
  virtual void SetClip(GGraphicAttributeBase* attribute);
  virtual void SetFillMode(GGraphicAttributeBase* attribute);
  virtual void SetJoint(GGraphicAttributeBase* attribute);
  virtual void SetPen(GGraphicAttributeBase* attribute);
  virtual void SetRasterOperation(GGraphicAttributeBase* attribute);

  // The attributes of one drawing call (null: none of that kind).
  struct GDrawingAttributes {
    GGraphicAttributeBase* clip = nullptr;
    GGraphicAttributeBase* brush = nullptr;
    GGraphicAttributeBase* pen = nullptr;
    GGraphicAttributeBase* joint = nullptr;
    GGraphicAttributeBase* cap = nullptr;
    GGraphicAttributeBase* rasterOperation = nullptr;
  };
  // SetClip, SetBrush, SetPen, SetJoint, SetCap and SetRasterOperation, in
  // that order. A GGraphicBundle (not a subclass) that holds nothing yet
  // cannot hold an attribute any of them would replace, so there each is
  // added under its kind's ID without the search.
  void SetDrawingAttributes(const GDrawingAttributes& attributes);

  // Take: the first descendant (depth-first) with the kind's attribute ID is
  // removed and handed to the caller; null when there is none, or when what
  // holds that ID is not a graphic attribute (then it stays).
  virtual GGraphicAttributeBase* TakeBrush();
  virtual GGraphicAttributeBase* TakeCap();
  virtual GGraphicAttributeBase* TakeClip();
  virtual GGraphicAttributeBase* TakeFillMode();
  virtual GGraphicAttributeBase* TakeJoint();
  virtual GGraphicAttributeBase* TakePen();
  virtual GGraphicAttributeBase* TakeRasterOperation();

  // Get: the first descendant (depth-first) with the kind's attribute ID, or
  // null (also when it is not a graphic attribute). No reference is added.
  virtual GGraphicAttributeBase* GetBrush();
  virtual GGraphicAttributeBase* GetCap();
  virtual GGraphicAttributeBase* GetClip();
  virtual GGraphicAttributeBase* GetFillMode();
  virtual GGraphicAttributeBase* GetJoint();
  virtual GGraphicAttributeBase* GetPen();
  virtual GGraphicAttributeBase* GetRasterOperation();

 private:
  void SetKind(const int32_t& attributeId, GGraphicAttributeBase* attribute);
  GGraphicAttributeBase* TakeKind(const int32_t& attributeId);
  GGraphicAttributeBase* GetKind(const int32_t& attributeId);
};
