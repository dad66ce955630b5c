<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="ru_RU">
<context>
    <name>Flickerbox</name>
    <message>
        <source>Окно контроля и отладки</source>
        <translation>Control and debugging window</translation>
    </message>
    <message>
        <source>видео буфер</source>
        <translation>Video buffer</translation>
    </message>
    <message>
        <source>высота</source>
        <translation>height</translation>
    </message>
    <message>
        <source>ширина</source>
        <translation>width</translation>
    </message>
    <message>
        <source>шаг</source>
        <translation>step</translation>
    </message>
    <message>
        <source>Интенсивность рандомаизинга</source>
        <translation>Randomising intensity</translation>
    </message>
    <message>
        <source>исходная ширина</source>
        <translation>source width</translation>
    </message>
    <message>
        <source>исходная высота</source>
        <translation>source height</translation>
    </message>
    <message>
        <source>Управление воспроизведением звука</source>
        <translation>Sound playback</translation>
    </message>
    <message>
        <source>Счётчик возмущений звука</source>
        <translation>Sound bursts counted</translation>
    </message>
    <message>
        <source>степень деления картинки</source>
        <translation>picture division</translation>
    </message>
    <message>
        <source>частота кадров от тайчера в мс</source>
        <translation>timer frame period in ms</translation>
    </message>
    <message>
        <source>Источник фонового изображения</source>
        <translation>Background picture source</translation>
    </message>
    <message>
        <source>размытие</source>
        <translation>blur</translation>
    </message>
    <message>
        <source>задержка показа тегов в мс</source>
        <translation>tag display delay in ms</translation>
    </message>
    <message>
        <source>Управление 2мя движущимися картинками</source>
        <translation>Two moving pictures</translation>
    </message>
    <message>
        <source>загрузка mp3</source>
        <translation>Load MP3</translation>
    </message>
    <message>
        <source>загрузка AVI</source>
        <translation>Load AVI</translation>
    </message>
    <message>
        <source>загрузка JPG</source>
        <translation>Load JPG</translation>
    </message>
    <message>
        <source>останов проигрывания аудио</source>
        <translation>Stop the music</translation>
    </message>
    <message>
        <source>рестарт проигрывания внутреннего аудио</source>
        <translation>Play the stored track again from the start</translation>
    </message>
    <message>
        <source>старт внутреннего аудио, когда ничего не играет</source>
        <translation>Play the stored track when nothing plays</translation>
    </message>
    <message>
        <source>загрузка и старт проигрывания аудио</source>
        <translation>Load a track and play it</translation>
    </message>
    <message>
        <source>загрузка картинки JPG в окно источника</source>
        <translation>Load a JPG picture into the source window</translation>
    </message>
    <message>
        <source>свечение</source>
        <translation>glow</translation>
    </message>
    <message>
        <source>рандом фильров</source>
        <translation>random filters</translation>
    </message>
    <message>
        <source>Рандомайзинг размещения</source>
        <translation>Random placement</translation>
    </message>
    <message>
        <source>фильры вкл/выкл</source>
        <translation>filters on/off</translation>
    </message>
    <message>
        <source>Рандомайзинг выборки</source>
        <translation>Random sampling</translation>
    </message>
    <message>
        <source>источник генерации событий кадров [ ]таймер / [v]звук</source>
        <translation>frames come from [ ] the timer / [v] sound</translation>
    </message>
    <message>
        <source>источник генерации событий кадров</source>
        <translation>where the frames come from</translation>
    </message>
    <message>
        <source>негатив</source>
        <translation>negative</translation>
    </message>
    <message>
        <source>вкл/выкл 2х картинок</source>
        <translation>two pictures on/off</translation>
    </message>
    <message>
        <source>поворот</source>
        <translation>rotate</translation>
    </message>
    <message>
        <source>Камера</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>видео</source>
        <translation>video</translation>
    </message>
    <message>
        <source>картинка</source>
        <translation>picture</translation>
    </message>
    <message>
        <source>Сделано в Qorvel.</source>
        <translation>Made by Qorvel.</translation>
    </message>
    <message>
        <source>Error BASS initialization</source>
        <translation>The sound output could not be started</translation>
    </message>
    <message>
        <source>Incorrect version of BASS library </source>
        <translation>Incorrect version of the sound library</translation>
    </message>
    <message>
        <source>InitRecord failed!</source>
        <translation>The microphone could not be opened</translation>
    </message>
    <message>
        <source>Open Dialog</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>сохранение пресета</source>
        <translation>Save preset</translation>
    </message>
    <message>
        <source>загрузка пресета</source>
        <translation>Load preset</translation>
    </message>
    <message>
        <source>Пресет не сохранён.</source>
        <translation>The preset was not saved.</translation>
    </message>
    <message>
        <source>Пресет не загружен.</source>
        <translation>The preset was not loaded.</translation>
    </message>
    <message>
        <source>Этот клип нельзя показать.</source>
        <translation>This clip cannot be shown.</translation>
    </message>
    <message>
        <source>Эту картинку нельзя показать.</source>
        <translation>This picture cannot be shown.</translation>
    </message>
    <message>
        <source>Этот трек нельзя проиграть.</source>
        <translation>This track cannot be played.</translation>
    </message>
    <message>
        <source>пресеты Flickerbox|*.ini|все файлы|*</source>
        <translation>Flickerbox presets|*.ini|All files|*</translation>
    </message>
    <message>
        <source>Сколько всплесков звука услышал микрофон с начала работы</source>
        <translation>How many bursts of sound the microphone has heard since the start</translation>
    </message>
    <message>
        <source>Во сколько раз плитка меньше картинки по ширине и высоте: целое число, в начале 6</source>
        <translation>How many times smaller than the picture a tile is, in width and height: a whole number, 6 at the start</translation>
    </message>
    <message>
        <source>Ширина окна источника в точках: целое число до 1024, в начале 200</source>
        <translation>Width of the source window in pixels: a whole number up to 1024, 200 at the start</translation>
    </message>
    <message>
        <source>Высота окна источника в точках: целое число до 1024, в начале 200</source>
        <translation>Height of the source window in pixels: a whole number up to 1024, 200 at the start</translation>
    </message>
    <message>
        <source>Период таймера кадров в мс: целое число, в начале 100 (10 кадров в секунду)</source>
        <translation>Period of the frame timer in ms: a whole number, 100 at the start (10 frames a second)</translation>
    </message>
    <message>
        <source>Плиток за кадр на одну меньше этого числа: целое число до 1000, в начале 20</source>
        <translation>Tiles per frame, less one: a whole number up to 1000, 20 at the start</translation>
    </message>
    <message>
        <source>Радиус размытия плиток в точках (с включёнными фильтрами): целое число, в начале 5</source>
        <translation>Radius of the tiles' blur in pixels (with the filters on): a whole number, 5 at the start</translation>
    </message>
    <message>
        <source>Сколько мс показываются название и исполнитель трека: целое число, в начале 10000</source>
        <translation>How many ms the track's title and artist show: a whole number, 10000 at the start</translation>
    </message>
    <message>
        <source>Ширина двух движущихся картинок в точках: целое число до 1024, в начале 200</source>
        <translation>Width of the two moving pictures in pixels: a whole number up to 1024, 200 at the start</translation>
    </message>
    <message>
        <source>Высота двух движущихся картинок в точках: целое число до 1024, в начале 200</source>
        <translation>Height of the two moving pictures in pixels: a whole number up to 1024, 200 at the start</translation>
    </message>
    <message>
        <source>Шаг движущихся картинок за кадр в точках: целое число, в начале 10</source>
        <translation>Step of the moving pictures per frame in pixels: a whole number, 10 at the start</translation>
    </message>
    <message>
        <source>С включёнными фильтрами: размытые плитки светятся</source>
        <translation>With the filters on: the blurred tiles glow</translation>
    </message>
    <message>
        <source>С включёнными фильтрами: случай решает для каждой плитки, фильтровать ли её</source>
        <translation>With the filters on: chance decides for each tile whether it is filtered</translation>
    </message>
    <message>
        <source>Включено: плитки размываются (и светятся, и в негативе, если отмечено); выключено: рисуются как есть</source>
        <translation>On: the tiles are blurred (and glow, and turn negative, as checked); off: drawn as they are</translation>
    </message>
    <message>
        <source>С включёнными фильтрами: плитки рисуются в негативе</source>
        <translation>With the filters on: the tiles are drawn in negative</translation>
    </message>
    <message>
        <source>Включено: плитки ложатся в случайные места окна вывода</source>
        <translation>On: the tiles land at random places of the output window</translation>
    </message>
    <message>
        <source>Включено: плитки вырезаются из случайных мест картинки</source>
        <translation>On: the tiles are cut from random places of the picture</translation>
    </message>
    <message>
        <source>Выключено: кадры идут от таймера; включено: от всплесков звука у микрофона</source>
        <translation>Off: the frames come from the timer; on: from bursts of sound at the microphone</translation>
    </message>
    <message>
        <source>Включено: поверх плиток движутся две картинки</source>
        <translation>On: two pictures move over the tiles</translation>
    </message>
    <message>
        <source>Включено: движущиеся картинки поворачиваются</source>
        <translation>On: the moving pictures turn</translation>
    </message>
    <message>
        <source>загрузка и показ своего видеоклипа как фона</source>
        <translation>Load a clip of your own and show it as the background</translation>
    </message>
    <message>
        <source>Фон — картинка JPG</source>
        <translation>The background is the JPG picture</translation>
    </message>
    <message>
        <source>Фон — видеоклип (его кадры из окна видео буфера)</source>
        <translation>The background is the video clip (its frames from the video buffer window)</translation>
    </message>
    <message>
        <source>Фон — первая веб-камера</source>
        <translation>The background is the first web camera</translation>
    </message>
    <message>
        <source>события кадров от звука</source>
        <translation>frames from sound events</translation>
    </message>
    <message>
        <source>всплески</source>
        <translation>bursts</translation>
    </message>
    <message>
        <source>каждая доля</source>
        <translation>every beat</translation>
    </message>
    <message>
        <source>каждая вторая доля</source>
        <translation>every second beat</translation>
    </message>
    <message>
        <source>каждая полудоля</source>
        <translation>every half beat</translation>
    </message>
    <message>
        <source>каждый удар</source>
        <translation>every onset</translation>
    </message>
    <message>
        <source>темп</source>
        <translation>tempo</translation>
    </message>
    <message>
        <source>Кадр в конце каждого всплеска звука (громче 5000, затем 100 тихих отсчётов)</source>
        <translation>A frame at the end of every burst of sound (louder than 5000, then 100 quiet samples)</translation>
    </message>
    <message>
        <source>Кадр на каждой доле такта: темп и доли слышны в музыке</source>
        <translation>A frame on every beat: the tempo and the beats are heard in the music</translation>
    </message>
    <message>
        <source>Кадр на каждой второй доле такта</source>
        <translation>A frame on every second beat</translation>
    </message>
    <message>
        <source>Кадр на каждой доле и посередине между долями</source>
        <translation>A frame on every beat and halfway between beats</translation>
    </message>
    <message>
        <source>Кадр на каждом ударе (начале звука): барабане, ноте, слоге</source>
        <translation>A frame on every onset (the start of a sound): a drum, a note, a syllable</translation>
    </message>
    <message>
        <source>Темп музыки у микрофона в ударах в минуту; «—», пока ровного ритма не слышно. Клавиша T отстукивает темп (два удара и больше), Shift+T сбрасывает отстуканное</source>
        <translation>The tempo of the music at the microphone in beats per minute; “—” while no steady beat is heard. The T key taps the tempo (two taps or more), Shift+T clears the taps</translation>
    </message>
    <message>
        <source>Пульт Flickerbox</source>
        <translation>Flickerbox remote</translation>
    </message>
    <message>
        <source>Нет связи с программой, соединяюсь снова…</source>
        <translation>No connection to the program, connecting again…</translation>
    </message>
    <message>
        <source>Удар на долю: два удара и больше задают темп и долю (клавиша T)</source>
        <translation>A tap on the beat: two taps or more set the tempo and the beat (the T key)</translation>
    </message>
    <message>
        <source>Отстуканный темп сброшен: снова слышен темп музыки (Shift+T)</source>
        <translation>The tapped tempo cleared: the music's own tempo is heard again (Shift+T)</translation>
    </message>
    <message>
        <source>пуск</source>
        <translation>play</translation>
    </message>
    <message>
        <source>удар темпа</source>
        <translation>tap tempo</translation>
    </message>
    <message>
        <source>сброс темпа</source>
        <translation>clear taps</translation>
    </message>
    <message>
        <source>доли</source>
        <translation>beats</translation>
    </message>
    <message>
        <source>удары</source>
        <translation>onsets</translation>
    </message>
    <message>
        <source>уверенность</source>
        <translation>confidence</translation>
    </message>
    <message>
        <source>Сколько долей такта услышано (или пришло из сеанса Link)</source>
        <translation>How many beats were heard (or came from the Link session)</translation>
    </message>
    <message>
        <source>Сколько ударов (начал звуков) услышано</source>
        <translation>How many onsets (starts of sounds) were heard</translation>
    </message>
    <message>
        <source>Насколько ровен слышимый темп: от 0 до 1</source>
        <translation>How steady the tempo heard is: from 0 to 1</translation>
    </message>
</context>
</TS>
