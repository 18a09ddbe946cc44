// Enumerations of the viewer library's scene, styling and interaction.
#pragma once

namespace VelkoraKrale
{
  // Window presets of a grayscale layer; custom uses the layer's own centre and width.
  enum WindowingMode
  {
    WindowingMode_Bone = 0, // centre 300, width 2000
    WindowingMode_Lung = 1, // centre -600, width 1600
    WindowingMode_Custom = 2
  };

  // Which point of a text's bounding box sits on the text layer's position.
  enum TextAnchor
  {
    TextAnchor_BottomLeft = 0,
    TextAnchor_BottomCenter = 1,
    TextAnchor_BottomRight = 2,
    TextAnchor_CenterLeft = 3,
    TextAnchor_Center = 4,
    TextAnchor_CenterRight = 5,
    TextAnchor_TopLeft = 6,
    TextAnchor_TopCenter = 7,
    TextAnchor_TopRight = 8
  };

  enum PointerButton
  {
    PointerButton_Left = 0,
    PointerButton_Right = 1,
    PointerButton_Middle = 2,
    PointerButton_None = 3
  };

  // What a drag with one mouse button does.
  enum DragAction
  {
    DragAction_Pan = 0,
    DragAction_Zoom = 1,
    DragAction_Rotate = 2,
    DragAction_GrayscaleWindowing = 3,
    DragAction_MagnifyingGlass = 4,
    DragAction_None = 5
  };
} // namespace VelkoraKrale
