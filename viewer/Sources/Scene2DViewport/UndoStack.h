// The commands a user may undo and redo, shared by the controllers of one application.
#pragma once

#include <memory>
#include <vector>

namespace VelkoraKrale
{
  class UndoStack
  {
  public:
    class ICommand
    {
    public:
      virtual ~ICommand() {}

      virtual void Undo() const = 0;

      virtual void Redo() const = 0;
    };

  private:
    std::vector<std::shared_ptr<ICommand>> commands_;
    size_t current_; // Commands before this index are done, the others undone

  public:
    UndoStack() : current_(0) {}

    // A command that has already been done; it drops the commands that were undone.
    // ErrorCode_NullPointer for a null command.
    void PushCommand(const std::shared_ptr<ICommand>& command);

    bool CanUndo() const { return current_ > 0; }

    bool CanRedo() const { return current_ < commands_.size(); }

    // ErrorCode_BadSequenceOfCalls when there is nothing to undo or redo.
    void Undo();

    void Redo();
  };
} // namespace VelkoraKrale
