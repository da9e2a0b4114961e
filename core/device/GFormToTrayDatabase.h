// GFormToTrayDatabase and GFormToTrayAssociation: which form (paper size) and
// which media type the user has assigned to each input tray.
//
// The database is a settings value read and changed by the user interface and
// the driver context. Each assignment is one association (tray, form, media
// type, all 16-bit), kept in insertion order; every search walks them in that
// order and stops at the first match. A lookup that finds no assignment
// answers with the database's defaults: form 0 and media type 11913. The
// defaults are not persisted, so a restored database has them again.
//
// Both classes only carry values: ApplyTo calls no device operation and
// returns 0.
//
// GFormToTrayAssociation: IsSame when the class ID and attribute ID are the
// same and the three values are IsSame. Persisted form after the attribute
// level: version word 1, form, tray and media type, each a GValueAttribute
// (attribute ID 0) in the pointer form.
//
// GFormToTrayDatabase: IsSame when the class ID and attribute ID are the same
// and the association lists are IsSame (the same associations in the same
// order). Copies share the association objects. Persisted form after the
// attribute level: version word 1, then the guts of the association list (an
// attribute composite written in place, not as a separate object). Children
// of a restored list that are not associations are never found.
#pragma once

#include <cstdint>

#include "device/GAttributeBase.h"
#include "device/GAttributeComposite.h"
#include "device/GValueAttribute.h"

class GFormToTrayAssociation : public GAttributeBase {
  G_DECLARE_COLLECTABLE(GFormToTrayAssociation)

 public:
  static constexpr RWClassID kClassId = ClassId::GFormToTrayAssociation;

  // Tray, form and media type 0; attribute ID 0.
  GFormToTrayAssociation();
  GFormToTrayAssociation(const int16_t& tray, const int16_t& form, const int16_t& mediaType);
  GFormToTrayAssociation(const GFormToTrayAssociation& other);
  GFormToTrayAssociation& operator=(const GFormToTrayAssociation& other);
  ~GFormToTrayAssociation() override;

  int16_t GetTray() const { return tray_.GetValue(); }
  int16_t GetForm() const { return form_.GetValue(); }
  int16_t GetMediaType() const { return mediaType_.GetValue(); }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GAttributeBase::restoreGuts;
  using GAttributeBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;
  // Calls nothing; 0.
  int16_t ApplyTo(GPeripheralBase* peripheral) override;

 private:
  // Declaration order is the persisted order.
  GValueAttribute form_;
  GValueAttribute tray_;
  GValueAttribute mediaType_;
};

class GFormToTrayDatabase : public GAttributeBase {
  G_DECLARE_COLLECTABLE(GFormToTrayDatabase)

 public:
  static constexpr RWClassID kClassId = ClassId::GFormToTrayDatabase;
  static constexpr int16_t kDefaultForm = 0;
  static constexpr int16_t kDefaultMediaType = 11913;

  // No associations, the defaults above, attribute ID 0.
  GFormToTrayDatabase();
  // Copies both defaults and shares the other's associations.
  GFormToTrayDatabase(const GFormToTrayDatabase& other);
  GFormToTrayDatabase& operator=(const GFormToTrayDatabase& other);
  ~GFormToTrayDatabase() override;

  // The first association with that value (the database keeps it), or null.
  GFormToTrayAssociation* FindByTray(const int16_t& tray) const;
  GFormToTrayAssociation* FindByForm(const int16_t& form) const;
  GFormToTrayAssociation* FindByMediaType(const int16_t& mediaType) const;
  int HasTray(const int16_t& tray) const { return FindByTray(tray) != nullptr; }

  // Removes the tray's first association, then appends a new one.
  void SetAssociation(const int16_t& tray, const int16_t& form, const int16_t& mediaType);
  // SetAssociation(tray, default form, default media type).
  void ResetTray(const int16_t& tray);
  // Removes and deletes the tray's first association, if any.
  void RemoveTray(const int16_t& tray);
  void RemoveAll();

  // The tray's form (media type), else the default.
  int16_t GetFormForTray(const int16_t& tray) const;
  int16_t GetMediaForTray(const int16_t& tray) const;
  // The media type of the first association with that form, else the default
  // media type; the form of the first with that media type, else the default
  // form.
  int16_t GetMediaForForm(const int16_t& form) const;
  int16_t GetFormForMedia(const int16_t& mediaType) const;
  // The first form (media type) that differs from the default, else the
  // default.
  int16_t GetFirstAssignedForm() const;
  int16_t GetFirstAssignedMedia() const;
  // 1 when some association differs from the defaults in form or media type.
  int HasAssignments() const;
  int IsFormAssigned(const int16_t& form) const { return FindByForm(form) != nullptr; }
  int IsMediaAssigned(const int16_t& mediaType) const {
    return FindByMediaType(mediaType) != nullptr;
  }
  // 1 when one association has both.
  int IsFormAssignedWithMedia(const int16_t& form, const int16_t& mediaType) const;

  int16_t GetDefaultForm() const { return defaultForm_; }
  int16_t GetDefaultMediaType() const { return defaultMediaType_; }
  // The associations in order.
  const GAttributeComposite& GetAssociations() const { return associations_; }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GAttributeBase::restoreGuts;
  using GAttributeBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;
  // Calls nothing; 0.
  int16_t ApplyTo(GPeripheralBase* peripheral) override;

 private:
  // The first association for which `match` is true, or null.
  template <typename Match>
  GFormToTrayAssociation* FindFirst(Match match) const;

  int16_t defaultMediaType_ = kDefaultMediaType;
  int16_t defaultForm_ = kDefaultForm;
  GAttributeComposite associations_;
};
