// The whole object layer over the host interface, for plug-ins that want all of it.
#pragma once

#include "ChunkedRestCompatibility.h"
#include "DicomInstance.h"
#include "GlobalContext.h"
#include "IChunkedRequestReader.h"
#include "JsonToolbox.h"
#include "MemoryBuffer.h"
#include "PluginHttpHeaders.h"
#include "PluginRegistration.h"
#include "RestAnswers.h"
#include "RestApi.h"
#include "RestCallbackProtection.h"
#include "VelkoraConfiguration.h"
#include "VelkoraImage.h"
#include "VelkoraString.h"
#include "VersionCheck.h"
