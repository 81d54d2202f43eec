// The workspace record of a data document and the hooks the data documents
// use on their views.
//
// The record: the document's saved title (archive string), the placement
// of its child frame (44 bytes), an int32 with the number of frames, an
// int32 with that number times the views per frame, then frame by frame
// each of the frame's views storing itself, in the order the document
// collects them. Loading reads title and placement, opens the further
// frames, collects the views again and lets each read itself.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "documents/mydocument.h"

// The views of one frame, in the order the record keeps them.
using FrameViews = std::vector<CView*>;

// The frames of a document whose main view has the class mainClass (the
// GetRuntimeClassName of the views), each with its main view and then, from
// the same frame, the first view of each of the pane classes. A frame that
// lacks one of them is left out: the record holds only whole frames.
std::vector<FrameViews> CollectFramesByMainView(const CDocument& doc, const char* mainClass,
                                                const std::vector<const char*>& paneClasses);

// Stores or loads the record. collect gives the document's whole frames;
// addFrame opens one more frame on the document (false when it cannot).
// Loading throws CArchiveError when the frame count is negative or larger
// than the bytes left can hold (every frame's main view stores at least its
// graph count), or when the frames cannot be opened.
void SerializeDataDocumentRecord(CArchive& ar, CMyDocument& doc, int viewsPerFrame,
                                 const std::function<std::vector<FrameViews>()>& collect,
                                 const std::function<bool()>& addFrame);

// A view that can add its default graph: the data documents ask each of
// their views for it after the first load of a data set.
class CDefaultGraphView {
  public:
    virtual ~CDefaultGraphView() = default;
    virtual void CreateDefaultGraph() = 0;
};

// Every view of the document that is a CDefaultGraphView creates its
// default graph, in view order.
void CreateDefaultGraphsOfViews(const CDocument& doc);
