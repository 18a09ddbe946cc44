// Explorer extension: a button on the series page that opens the RT viewer on that series with the first
// RT dose and RT structure set of its study; when the study holds several, the user picks one.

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

  // For each modality, the first instance of every series of it, in the order of the study's own list,
  // with the series' description. Modality is matched exactly: "rtdose" is not "RTDOSE".
  function FindCandidates(seriesList) {
    var found = {RTDOSE : [], RTSTRUCT : []};
    for (var i = 0; i < seriesList.length; i++) {
      var series = seriesList[i] || {};
      var tags = series.MainDicomTags;
      var modality = (tags && typeof tags.Modality === 'string') ? tags.Modality : null;
      if (modality !== null && found.hasOwnProperty(modality) && Array.isArray(series.Instances) &&
          series.Instances.length > 0) {
        var description = (typeof tags.SeriesDescription === 'string') ? tags.SeriesDescription : '';
        found[modality].push({instance : series.Instances[0], description : description});
      }
    }
    return found;
  }

  // Several doses or structure sets: a panel on the page with a choice of each (the first chosen), and a
  // button that opens the viewer with the choice.
  function AskToPick(candidates, onPicked) {
    $('#krale-halvorin-picker').remove();
    var panel = $('<div>', {id : 'krale-halvorin-picker', style : 'margin: 1em 0'});
    var selects = {};
    $.each([ [ 'RTDOSE', 'Dose' ], [ 'RTSTRUCT', 'Structure set' ] ], function(index, kind) {
      var list = candidates[kind[0]];
      if (list.length < 2) {
        return;
      }
      var select = $('<select>', {id : 'krale-halvorin-' + kind[0].toLowerCase(), 'data-role' : 'none'});
      $.each(list, function(i, candidate) {
        var label = (candidate.description !== '' ? candidate.description : kind[1] + ' ' + (i + 1)) +
                    ' (' + candidate.instance + ')';
        select.append($('<option>', {value : i, text : label}));
      });
      selects[kind[0]] = select;
      panel.append($('<label>', {text : kind[1] + ': '}).append(select), $('<br>'));
    });
    var open = $('<button>', {id : 'krale-halvorin-open', 'data-role' : 'none', text : 'Open the viewer'});
    open.click(function() {
      var picked = {};
      $.each(candidates, function(modality, list) {
        var index = selects[modality] ? Number(selects[modality].val()) : 0;
        picked[modality] = list.length > 0 ? list[index].instance : null;
      });
      panel.remove();
      onPicked(picked);
    });
    panel.append(open);
    panel.insertBefore($('#series-delete').parent().parent());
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
  // (such as the REST root it reads from). One the study does not have is left out: the viewer then
  // shows the CT without it.
  function BuildViewerUrl(ctSeries, rtDose, rtStruct) {
    var url = VIEWER_PAGE + '?ctseries=' + encodeURIComponent(ctSeries);
    if (rtDose !== null) {
      url += '&rtdose=' + encodeURIComponent(rtDose);
    }
    if (rtStruct !== null) {
      url += '&rtstruct=' + encodeURIComponent(rtStruct);
    }
    return url;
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
          var candidates = FindCandidates(seriesList);
          var open = function(picked) {
            window.open(BuildViewerUrl(ctSeriesId, picked.RTDOSE, picked.RTSTRUCT));
          };
          if (candidates.RTDOSE.length > 1 || candidates.RTSTRUCT.length > 1) {
            AskToPick(candidates, open);
          } else {
            open({
              RTDOSE : candidates.RTDOSE.length > 0 ? candidates.RTDOSE[0].instance : null,
              RTSTRUCT : candidates.RTSTRUCT.length > 0 ? candidates.RTSTRUCT[0].instance : null
            });
          }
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
