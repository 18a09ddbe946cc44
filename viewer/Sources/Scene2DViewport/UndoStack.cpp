// Undo and redo over a list of done commands.
#include "Scene2DViewport/UndoStack.h"

#include "Core/VelkoraAssert.h"

namespace VelkoraKrale
{
  void UndoStack::PushCommand(const std::shared_ptr<ICommand>& command)
  {
    if (command.get() == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NullPointer);
    }
    // With three commands of which one is done, this keeps the first and the push makes two, so
    // Redo cannot replay a command undone before the new one.
    commands_.resize(current_);
    commands_.push_back(command);
    current_ = commands_.size();
  }

  void UndoStack::Undo()
  {
    VELKORA_THROW_IF("UndoStack", !CanUndo(), Velkora::ErrorCode_BadSequenceOfCalls);
    // The last done command sits just before current_, hence the decrement first; Redo runs its
    // command before it increments.
    current_--;
    commands_[current_]->Undo();
  }

  void UndoStack::Redo()
  {
    VELKORA_THROW_IF("UndoStack", !CanRedo(), Velkora::ErrorCode_BadSequenceOfCalls);
    commands_[current_]->Redo();
    current_++;
  }
} // namespace VelkoraKrale
