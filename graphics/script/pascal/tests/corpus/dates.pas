program Dates;
var
  dt, t: TDateTime;
  y, m, d, h, n, s, ms: Word;
  i: Integer;
begin
  dt := EncodeDate(2024, 2, 29);
  Writeln(FloatToStr(dt));
  DecodeDate(dt, y, m, d);
  Writeln(IntToStr(y) + '-' + IntToStr(m) + '-' + IntToStr(d));
  Writeln(IntToStr(DayOfWeek(dt)) + ' ' + IntToStr(DaysInMonth(dt)) + ' ' + IntToStr(DaysInMonth(EncodeDate(2023, 2, 1))));
  t := EncodeTime(13, 45, 30, 250);
  DecodeTime(t, h, n, s, ms);
  Writeln(IntToStr(h) + ':' + IntToStr(n) + ':' + IntToStr(s) + '.' + IntToStr(ms));
  dt := dt + t;
  Writeln(FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', dt));
  Writeln(FormatDateTime('d.m.yy h:n:s', dt));
  Writeln(FormatDateTime('dddd, mmmm d, yyyy', dt));
  Writeln(FormatDateTime('ddd mmm dd', dt));
  Writeln(FormatDateTime('hh:nn am/pm', dt) + ' ' + FormatDateTime('h:nn a/p', EncodeTime(9, 5, 0, 0)));
  Writeln(FormatDateTime('"Year" yyyy ''q''', dt));
  Writeln(FormatDateTime('hh:mm', dt) + ' ' + FormatDateTime('mm', dt));
  Writeln(IntToStr(DateTimeToUnix(EncodeDate(2024, 2, 29))) + ' ' + IntToStr(DateTimeToUnix(EncodeDate(1970, 1, 1))));
  dt := UnixToDateTime(86400 * 365);
  DecodeDate(dt, y, m, d);
  Writeln(IntToStr(y) + '-' + IntToStr(m) + '-' + IntToStr(d));
  if TryEncodeDate(2023, 2, 29, dt) then Writeln('valid') else Writeln('invalid date');
  if TryEncodeDate(2000, 2, 29, dt) then Writeln('leap 2000') else Writeln('no leap 2000');
  if TryEncodeDate(1900, 2, 29, dt) then Writeln('leap 1900') else Writeln('no leap 1900');
  if TryEncodeTime(24, 0, 0, 0, t) then Writeln('valid time') else Writeln('invalid time');
  try
    dt := EncodeDate(2023, 13, 1);
  except
    on E: EConvertError do Writeln('bad month');
  end;
  dt := EncodeDate(1899, 12, 30);
  Writeln(FloatToStr(dt) + ' ' + IntToStr(DayOfWeek(dt)));
  dt := EncodeDate(1899, 12, 29) + 0.25;
  DecodeDate(dt, y, m, d);
  Writeln(IntToStr(y) + '-' + IntToStr(m) + '-' + IntToStr(d) + ' ' + FormatDateTime('hh:nn', dt));
  dt := EncodeDate(2024, 1, 1);
  for i := 0 to 6 do
    Writeln(FormatDateTime('ddd d', dt + i) + ' ' + IntToStr(DayOfWeek(dt + i)));
  dt := EncodeDate(2024, 12, 31) + 1;
  Writeln(FormatDateTime('yyyy-mm-dd', dt));
  DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, ms);
  Writeln(IntToStr(h) + IntToStr(n) + IntToStr(s) + IntToStr(ms));
end.
