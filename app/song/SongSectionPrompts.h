#pragma once

// The song page's two questions about its sections: the name of a custom section being
// added, and whether to delete one for good. Owned by the page it asks for.

#include <QObject>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace cadrillo {

class SongPageModel;

class SongSectionPrompts : public QObject {
    Q_OBJECT

  public:
    static constexpr std::string_view deleteMessage =
        "Its text and history are removed. This can't be undone (Hide Section keeps the text "
        "instead).";

    explicit SongSectionPrompts(SongPageModel& page, QObject* parent = nullptr);

    bool addingCustomSection() const { return addingCustomSection_; }
    void setAddingCustomSection(bool adding);
    void submitCustomSection(const QString& name);
    const std::optional<std::string>& deletingSection() const { return deletingSection_; }
    void setDeletingSection(std::optional<std::string> sectionID);
    QString deleteTitle() const;
    void confirmDeleteSection();

  signals:
    void addingCustomSectionChanged();
    void deletingSectionChanged();

  private:
    SongPageModel& page_;
    bool addingCustomSection_ = false;
    std::optional<std::string> deletingSection_;
};

}  // namespace cadrillo
