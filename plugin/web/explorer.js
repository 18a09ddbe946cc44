// Explorer extension: a button on the series page that opens the RT viewer on that series with the first
// RT dose and RT structure set of its study.

(function() {
  var VIEWER_PAGE = '../krale-halvorin/index.html';

  function GetJson(url, onSuccess, onFailure) {
    $.ajax({
      url : url,
      dataType : 'json',
      cache : false, // the study may have changed since the explorer last looked
      success : onSuccess,
      error : onFailure
    });
  }

  // The first instance of the first series of each modality, in the order of the study's own list.
  // Modality is matched exactly: "rtdose" is not "RTDOSE".
  function FindFirstInstances(seriesList) {
    var found = {RTDOSE : null, RTSTRUCT : null};
    for (var i = 0; i < seriesList.length; i++) {
      var series = seriesList[i] || {};
      var tags = series.MainDicomTags;
      var modality = (tags && typeof tags.Modality === 'string') ? tags.Modality : null;
      if (modality !== null && found.hasOwnProperty(modality) && found[modality] === null &&
          Array.isArray(series.Instances) && series.Instances.length > 0) {
        found[modality] = series.Instances[0];
      }
    }
    return found;
  }

  // Fetches every series of the list at once and hands the answers over in the list's order, whatever
  // order they arrive in. One failure is enough to give up.
  function GetAllSeries(seriesIds, onSuccess, onFailure) {
    var answers = new Array(seriesIds.length);
    var pending = seriesIds.length;
    var failed = false;

    if (pending == 0) {
      onSuccess(answers);
      return;
    }

    $.each(seriesIds, function(index, id) {
      GetJson(
          '../series/' + encodeURIComponent(id),
          function(series) {
            answers[index] = series;
            pending--;
            if (pending == 0 && !failed) {
              onSuccess(answers);
            }
          },
          function() {
            if (!failed) {
              failed = true;
              onFailure();
            }
          });
    });
  }

  // Every identifier is escaped: one holding "&" or "=" must not add or change arguments of the viewer
  // (such as the REST root it reads from). One not found is written as the text null.
  function BuildViewerUrl(ctSeries, rtDose, rtStruct) {
    function Escape(value) {
      return (value === null) ? 'null' : encodeURIComponent(value);
    }
    return (VIEWER_PAGE + '?ctseries=' + Escape(ctSeries) + '&rtdose=' + Escape(rtDose) +
            '&rtstruct=' + Escape(rtStruct));
  }

  function OpenViewer(event) {
    event.preventDefault(); // "#" is no page to go to
    if (!$.mobile.pageData) {
      return;
    }
    var ctSeriesId = $.mobile.pageData.uuid;

    function GiveUp() {
      console.error('Cannot gather the series of the study: the RT viewer is not opened');
    }

    GetJson('../series/' + encodeURIComponent(ctSeriesId), function(ctSeries) {
      GetJson('../studies/' + encodeURIComponent(ctSeries.ParentStudy), function(study) {
        var seriesIds = (study && Array.isArray(study.Series)) ? study.Series : [];
        GetAllSeries(seriesIds, function(seriesList) {
          var found = FindFirstInstances(seriesList);
          window.open(BuildViewerUrl(ctSeriesId, found.RTDOSE, found.RTSTRUCT));
        }, GiveUp);
      }, GiveUp);
    }, GiveUp);
  }

  $(document).on('pagebeforecreate', '#series', function() {
    var button = $('<a>', {
      'data-role' : 'button',
      'href' : '#',
      'data-icon' : 'search',
      'data-theme' : 'e',
      'text' : 'Krale MPR RT Sample Viewer'
    });

    button.insertBefore($('#series-delete').parent().parent());
    button.click(OpenViewer);
  });
})();
