// The development server's explorer: lists patients, studies and series of the server, one jQuery
// Mobile page each. The page on display keeps its resource in $.mobile.pageData.uuid, where
// explorer extensions look for it.
(function() {
  if (window.kraleLibrariesMissing || typeof $ === 'undefined' || !$.mobile) {
    document.addEventListener('DOMContentLoaded', function() {
      document.getElementById('libraries-missing').style.display = 'block';
    });
    return;
  }

  var REST = '..';

  function GetJson(path, onSuccess) {
    $.ajax({
      url: REST + path,
      dataType: 'json',
      cache: false,
      success: onSuccess,
      error: function(xhr) {
        alert('The server answered ' + xhr.status + ' to ' + path);
      }
    });
  }

  function Escape(text) {
    return $('<div>').text(text === undefined || text === null ? '' : String(text)).html();
  }

  function Tag(tags, name) {
    return (tags && tags[name] !== undefined) ? tags[name] : '';
  }

  // Each page remembers its own resource (also across a reload of the explorer), and the page on
  // display publishes it as $.mobile.pageData; the browser's back button then still finds the
  // right resource for the page it returns to.
  var pageUuids = {};

  function OpenPage(page, uuid) {
    pageUuids[page] = uuid;
    try {
      window.sessionStorage.setItem('krale-explorer-' + page, uuid);
    } catch (e) {
    }
    $.mobile.pageData = {uuid: uuid};
    $.mobile.changePage('#' + page);
  }

  function CurrentUuid(page) {
    var uuid = pageUuids[page];
    if (!uuid) {
      try {
        uuid = window.sessionStorage.getItem('krale-explorer-' + page);
      } catch (e) {
      }
    }
    if (!uuid) {
      return null;
    }
    pageUuids[page] = uuid;
    $.mobile.pageData = {uuid: uuid};
    return uuid;
  }

  function FillInfo(list, rows) {
    list.empty();
    $.each(rows, function(i, row) {
      list.append('<li>' + Escape(row[0]) + ': <strong>' + Escape(row[1]) + '</strong></li>');
    });
    list.listview('refresh');
  }

  function AddLink(list, page, uuid, title, details) {
    var item = $('<li><a href="#"><h3>' + Escape(title) + '</h3><p>' + Escape(details) + '</p></a></li>');
    item.find('a').click(function(event) {
      event.preventDefault();
      OpenPage(page, uuid);
    });
    list.append(item);
  }

  $(document).on('pagebeforeshow', '#patients', function() {
    GetJson('/patients?expand', function(patients) {
      var list = $('#patients-list').empty();
      $.each(patients, function(i, patient) {
        var tags = patient.MainDicomTags;
        AddLink(list, 'patient', patient.ID, Tag(tags, 'PatientName') || '(no name)',
                'ID ' + Tag(tags, 'PatientID') + ', ' + patient.Studies.length + ' studies');
      });
      list.listview('refresh');
    });
  });

  $(document).on('pagebeforeshow', '#patient', function() {
    var uuid = CurrentUuid('patient');
    if (!uuid) {
      $.mobile.changePage('#patients');
      return;
    }
    GetJson('/patients/' + uuid, function(patient) {
      var tags = patient.MainDicomTags;
      $('#patient-title').text(Tag(tags, 'PatientName') || 'Patient');
      FillInfo($('#patient-info'), [['Patient ID', Tag(tags, 'PatientID')],
                                    ['Birth date', Tag(tags, 'PatientBirthDate')],
                                    ['Sex', Tag(tags, 'PatientSex')]]);
      GetJson('/patients/' + uuid + '/studies', function(studies) {
        var list = $('#patient-studies').empty();
        $.each(studies, function(i, study) {
          var tags = study.MainDicomTags;
          AddLink(list, 'study', study.ID, Tag(tags, 'StudyDescription') || '(no description)',
                  Tag(tags, 'StudyDate') + ', ' + study.Series.length + ' series');
        });
        list.listview('refresh');
      });
    });
  });

  $(document).on('pagebeforeshow', '#study', function() {
    var uuid = CurrentUuid('study');
    if (!uuid) {
      $.mobile.changePage('#patients');
      return;
    }
    GetJson('/studies/' + uuid, function(study) {
      var tags = study.MainDicomTags;
      $('#study-title').text(Tag(tags, 'StudyDescription') || 'Study');
      $('#study-back').off('click').click(function(event) {
        event.preventDefault();
        OpenPage('patient', study.ParentPatient);
      });
      FillInfo($('#study-info'), [['Study date', Tag(tags, 'StudyDate')],
                                  ['Study ID', Tag(tags, 'StudyID')],
                                  ['Accession number', Tag(tags, 'AccessionNumber')],
                                  ['Study Instance UID', Tag(tags, 'StudyInstanceUID')]]);
      GetJson('/studies/' + uuid + '/series', function(seriesList) {
        var list = $('#study-series').empty();
        $.each(seriesList, function(i, series) {
          var tags = series.MainDicomTags;
          AddLink(list, 'series', series.ID,
                  Tag(tags, 'Modality') + ' ' + (Tag(tags, 'SeriesDescription') || ''),
                  'Series ' + Tag(tags, 'SeriesNumber') + ', ' + series.Instances.length + ' instances');
        });
        list.listview('refresh');
      });
    });
  });

  $(document).on('pagebeforeshow', '#series', function() {
    var uuid = CurrentUuid('series');
    if (!uuid) {
      $.mobile.changePage('#patients');
      return;
    }
    GetJson('/series/' + uuid, function(series) {
      var tags = series.MainDicomTags;
      $('#series-title').text(Tag(tags, 'Modality') + ' ' + (Tag(tags, 'SeriesDescription') || 'Series'));
      $('#series-back').off('click').click(function(event) {
        event.preventDefault();
        OpenPage('study', series.ParentStudy);
      });
      FillInfo($('#series-info'), [['Modality', Tag(tags, 'Modality')],
                                   ['Series number', Tag(tags, 'SeriesNumber')],
                                   ['Instances', series.Instances.length],
                                   ['Series Instance UID', Tag(tags, 'SeriesInstanceUID')]]);
      var instances = series.Instances;
      var preview = $('#series-preview');
      if (instances.length > 0) {
        var middle = instances[Math.floor(instances.length / 2)];
        preview.attr('src', REST + '/instances/' + middle + '/preview').show();
      } else {
        preview.hide();
      }
      var list = $('#series-instances').empty();
      $.each(instances, function(i, instance) {
        list.append('<li><a href="' + REST + '/instances/' + Escape(instance) + '/preview" target="_blank">' +
                    'Instance ' + (i + 1) + '</a></li>');
      });
      list.listview('refresh');
    });
  });

  $(document).on('click', '#series-delete', function(event) {
    event.preventDefault();
    var uuid = CurrentUuid('series');
    if (!uuid || !window.confirm('Delete this series? Its files are moved into the folder ' +
                                   '".deleted" of the DICOM folder.')) {
      return;
    }
    $.ajax({
      url: REST + '/series/' + uuid,
      type: 'DELETE',
      dataType: 'json',
      success: function(answer) {
        var ancestor = answer.RemainingAncestor;
        if (ancestor && ancestor.Type === 'Study') {
          OpenPage('study', ancestor.ID);
        } else {
          $.mobile.changePage('#patients');
        }
      },
      error: function(xhr) {
        alert('The series could not be deleted (' + xhr.status + ')');
      }
    });
  });
})();
